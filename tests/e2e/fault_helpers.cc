/*
 * Builds boards of a chosen size for the fault tests and turns what a run leaves behind into forms
 * that can be compared or cut at exact bytes. FaultBoard names its conferences, areas and files
 * through the same small key functions that tests can call to find those rows again.
 * ComparableTree replaces the archive's bytes by its contents, while BulletinAfterRows and
 * MasterListAreas work out offsets by searching the finished text.
 */
#include "e2e/fault_helpers.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vantrel {
namespace fault_tests {

namespace fs = std::filesystem;

namespace {

std::string UnzipOutput(const std::vector<std::string>& arguments) {
  // Looked up once per process; an empty path stands for a machine without unzip, and the output
  // is then empty too.
  static const std::string unzip =
      ::access("/usr/bin/unzip", X_OK) == 0 ? "/usr/bin/unzip" : "";
  if (unzip.empty()) return "";
  return RunProgram(unzip, arguments, {}).out;
}

}  // namespace

// Unset, non-numeric, zero and negative values all give 1, so a loop multiplied by the scale runs
// at least its normal length.
int FaultScale() {
  const char* text = std::getenv("VANTREL_FAULT_SCALE");
  int scale = text ? std::atoi(text) : 1;
  return scale < 1 ? 1 : scale;
}

// Pads but never cuts: 7 gives "07", 123 stays "123".
std::string TwoDigits(int n) {
  std::string text = std::to_string(n);
  return text.size() < 2 ? "0" + text : text;
}

std::string ConferenceKey(int n) { return "Conference " + TwoDigits(n); }
std::string AreaKey(int n) { return "File Area " + TwoDigits(n); }
std::string AreaDir(int n) { return "C:\\FILES\\A" + TwoDigits(n) + "\\"; }

// Area 3, entry 12 gives A03_0012.ZIP. The name fits DOS's 8.3 form up to area 99 and entry 9999.
std::string ListedFile(int area, int entry) {
  char name[32];
  std::snprintf(name, sizeof(name), "A%02d_%04d.ZIP", area, entry);
  return name;
}

// Areas count from 1, so a big_area of 0 matches none and leaves each area with three entries.
BoardDescription FaultBoard(int conferences, int areas, int big_area,
                            int big_entries) {
  BoardDescription board;
  // The areas + 1 in the sixth line is the position of the Master Lists area, which therefore has
  // to be added last.
  board.config_lines = {"Fault Test Board",
                        "Test Sysop",
                        "N",
                        "C:\\SF\\",
                        "N",
                        "Y " + std::to_string(areas + 1),
                        "ALLFILES.TXT",
                        "Z",
                        "Y 1",
                        "Y 1",
                        "Y 1",
                        "Every file on the board, one list",
                        "10 20",
                        "",
                        "",
                        "N"};
  board.node.text_dir = kTextDir;
  board.node.msg_ptr_dir = "C:\\SF\\MSGS\\";
  for (int c = 1; c <= conferences; ++c) {
    ConferenceDescription conference;
    conference.description = ConferenceKey(c);
    // Even conferences carry echo mail and the message counts cycle through 0 to 4, so
    // neighbouring rows differ.
    conference.echo_mail = c % 2 == 0;
    conference.message_count = c % 5;
    board.conferences.push_back(conference);
  }
  for (int a = 1; a <= areas; ++a) {
    std::vector<std::string> lines;
    const int entries = a == big_area ? big_entries : 3;
    for (int e = 0; e < entries; ++e) {
      const std::string name = ListedFile(a, e);
      // The listed size runs from 1,100 to 1,999 and starts over at entry 900, which keeps three
      // digits after the comma.
      lines.push_back(Entry(name, "1," + std::to_string(100 + e % 900),
                            "03-01-96  File " + std::to_string(e) +
                                " of area " + std::to_string(a)));
    }
    // The literal is split because a hex escape takes every hex digit that follows, and the "c" of
    // "continued" is one.
    lines.push_back("\x02"
                    "continued description of the last file");
    board.areas.push_back(Area(AreaKey(a), AreaDir(a), lines));
  }
  board.areas.push_back(
      Area("Master Lists", kMasterDir,
           {Entry("README.TXT", "0,100", "03-01-96  Read me")}));
  return board;
}

// Gives the path in the form of BoardTree's keys, relative to the root, as in
// FILES/MASTER/ALLFILES.ZIP.
std::string TreePath(const BuiltBoard& board, const std::string& dos_path) {
  return fs::relative(board.Host(dos_path), board.root()).string();
}

BoardTree ComparableTree(const std::string& root) {
  BoardTree tree = ReadBoardTree(root);
  const std::string path = "FILES/MASTER/ALLFILES.ZIP";
  auto archive = tree.find(path);
  if (archive == tree.end()) return tree;
  const std::string host = root + "/" + path;
  // The names from -Z1 and the contents from -p leave out the stored times, which differ between
  // runs. Without unzip only the archive's size is compared.
  if (::access("/usr/bin/unzip", X_OK) == 0)
    archive->second = "archive of " + UnzipOutput({"-Z1", host}) + "holding\n" +
                      UnzipOutput({"-p", host});
  else
    archive->second =
        "archive of " + std::to_string(archive->second.size()) + " bytes";
  return tree;
}

// With the text "T\r\nK1\r\nK2\r\n" and keys K1 and K2, 0 rows give "T\r\n" and 1 row gives
// "T\r\nK1\r\n". The keys must occur in the bulletin, and rows may not exceed their number, or
// at() throws.
std::string BulletinAfterRows(const std::string& bulletin,
                              const std::vector<std::string>& keys,
                              size_t rows) {
  if (rows == 0) {
    size_t first = bulletin.find(keys.at(0));
    size_t line_start = bulletin.rfind("\r\n", first);
    return bulletin.substr(
        0, line_start == std::string::npos ? 0 : line_start + 2);
  }
  size_t at = bulletin.find(keys.at(rows - 1));
  return bulletin.substr(0, bulletin.find("\r\n", at) + 2);
}

std::vector<std::string> BulletinFiles(const BuiltBoard& board, Family family) {
  const std::string plain = family == Family::kMessages ? "MGlst" : "Filst";
  // The message bulletins differ in case between the two kinds, MGlst10.BBS but MGLst10.CLR.
  const std::string colour = family == Family::kMessages ? "MGLst" : "Filst";
  std::vector<std::string> files;
  for (const char* level : {"10", "20"}) {
    files.push_back(TreePath(board, kTextDir + plain + level + ".BBS"));
    files.push_back(TreePath(board, kTextDir + colour + level + ".CLR"));
  }
  return files;
}

std::vector<MasterListArea> MasterListAreas(const std::string& master_list) {
  std::vector<MasterListArea> areas;
  const std::string kBlockTop =
      "\r\n\xD5\xCD";  // the empty line, then D5 CD...
  const std::string kBlockBottom = "\r\n\xD4\xCD";
  for (size_t at = master_list.find(kBlockTop); at != std::string::npos;
       at = master_list.find(kBlockTop, at + 1)) {
    MasterListArea area;
    area.block_start = at;
    size_t bottom = master_list.find(kBlockBottom, at);
    // The search starts 2 past the match to skip the line break in front of the bottom line, so
    // block_end falls just after the break that ends it.
    area.block_end = master_list.find("\r\n", bottom + 2) + 2;
    // An area reaches up to the empty line before the next block; the last one reaches the end of
    // the list.
    if (!areas.empty()) areas.back().end = at;
    areas.push_back(area);
  }
  if (!areas.empty()) areas.back().end = master_list.size();
  return areas;
}

}  // namespace fault_tests
}  // namespace vantrel
