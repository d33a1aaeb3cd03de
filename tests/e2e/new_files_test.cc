// The real binary with --add-new: the files of an area's directory that no
// listing line names are entered at the listing's end, described from the
// archives the host's own tools made; the dry run, the diff and the report
// show them without writing anything.

#include <utime.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/archive_maker.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "support/cp437.h"
#include "support/format.h"

namespace vantrel {
namespace {

// 2026-06-15 12:00 UTC; the runs take TZ=UTC, so the entries' date is
// 06-15-26.
constexpr time_t kSettled = 1781524800;
// This date must agree with kSettled. ExpectedEntries, the log checks and the JSON check all
// compare against this text, so changing one of the two constants means changing the other.
constexpr const char* kDate = "06-15-26";
// The closing backslash matters: the tests append bare file names to this to make board paths.
constexpr const char* kDir = "C:\\FILES\\NEW\\";
// Where the master list writes a description's further lines.
const std::string kIndent(33, ' ');

// Each line ends in CR LF, the tenth one too. Archives() builds the same ten lines without their
// line ends as the expected description, so the two must change together.
std::string TenLines() {
  std::string text;
  for (int i = 1; i <= 10; ++i)
    text += "Tool line " + std::to_string(i) + "\r\n";
  return text;
}

// Sizes stand here as "4" and "3", and the run rewrites them as "0,004" and "0,003". The second
// entry's file is MIXED.ZIP on the disk, so it counts as listed only if names are compared without
// regard to letter case.
const std::vector<std::string> kListing = {
    Entry("KEPT.ZIP", "4", "03-01-96  Listed before"),
    Entry("Mixed.Zip", "3", "03-01-96  Listed in another letter case"),
    // A long name names its file whole: that file is not new.
    "verylongname.zip  Listed under its long name"};

// The order of the areas counts: the JSON checks take the upload area as areas[0], and the master
// list is read from the second area's directory.
BoardDescription NewFilesBoard() {
  BoardDescription board =
      BoardWithConfig({"New Files Board", "Sysop", "Y Y", "C:\\SF\\", "N",
                       "Y 2", "ALLFILES.TXT", "Z", "Y 1", "N 1", "N 1",
                       "All the files", "", "", "", "N"});
  FileAreaDescription area = Area("New Uploads", kDir, kListing);
  area.files = {{"KEPT.ZIP", 4}, {"MIXED.ZIP", 3}, {"verylongname.zip", 5}};
  board.areas.push_back(area);
  board.areas.push_back(Area("Master", "C:\\FILES\\MASTER\\", {}));
  return board;
}

// An archive made into the area's directory: its name there, and what
// the listing is to say of it (the lines of its description).
struct NewArchive {
  // The name is kept apart from the written one because the file is made, and later measured,
  // under this one: sdionly.7z on the disk is SDIONLY.7Z in the listing.
  std::string host_name;
  ArchiveTool tool;
  std::vector<ArchiveMember> members;
  // These are the listing's own bytes, in code page 437, where the e with an acute accent is the
  // single byte 82h; on the host the same letter takes two UTF-8 bytes.
  std::string written;                   // as the listing writes the name
  std::vector<std::string> description;  // joined with 02h in the entry
};

// Called once to make the files and again to work out the expected entries, so it must give the
// same result each time. An empty description means an entry that ends after its date.
std::vector<NewArchive> Archives() {
  std::vector<ArchiveMember> many;
  for (int i = 0; i < 500; ++i)
    many.push_back({"PART" + std::to_string(i) + ".TXT", "part"});
  // The description comes after 500 other members, so a search that gave up early in the archive
  // would miss it.
  many.push_back({"FILE_ID.DIZ", "Found among many\r\n"});
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back("Tool line " + std::to_string(i));
  // Each archive tests one rule. A description inside a folder is not used, a lower-case member
  // name is still found, DESC.SDI serves where there is no FILE_ID.DIZ, and a tab in the text is
  // expected back as one space.
  return {
      {"TENLINES.ZIP",
       ArchiveTool::kZip,
       {{"TOOL.EXE", "MZ"}, {"FILE_ID.DIZ", TenLines()}},
       "TENLINES.ZIP",
       ten},
      {"sdionly.7z",
       ArchiveTool::kSevenZip,
       {{"DESC.SDI", "From DESC.SDI\r\n\tindented\r\n"}},
       "SDIONLY.7Z",
       {"From DESC.SDI", " indented"}},
      {"INFOLDER.ZIP",
       ArchiveTool::kZip,
       {{"DOCS/FILE_ID.DIZ", "Not at the top\r\n"}},
       "INFOLDER.ZIP",
       {}},
      {"LOWER.TGZ",
       ArchiveTool::kTarGz,
       {{"file_id.diz", "lower-case name\r\n"}},
       "LOWER.TGZ",
       {"lower-case name"}},
      {"NODESC.ZIP", ArchiveTool::kZip, {{"README", "x"}}, "NODESC.ZIP", {}},
      {"MANY.ZIP", ArchiveTool::kZip, many, "MANY.ZIP", {"Found among many"}},
      {"OLD.ARJ",
       ArchiveTool::kArj,
       {{"FILE_ID.DIZ", "Packed by arj\r\n"}, {"DOCS/FILE_ID.DIZ", "not me"}},
       "OLD.ARJ",
       {"Packed by arj"}},
      {"caf\xC3\xA9.zip",
       ArchiveTool::kZip,
       {{"FILE_ID.DIZ", "A UTF-8 name\r\n"}},
       "CAF\x82.ZIP",
       {"A UTF-8 name"}},
  };
}

// Returns void because ASSERT_EQ needs that. A failure leaves only this function, and the caller's
// loop goes on to the next file.
void SetTime(const std::string& host_path, time_t when) {
  struct utimbuf times = {when, when};
  ASSERT_EQ(0, ::utime(host_path.c_str(), &times)) << host_path;
}

// Puts the new files into the area's directory.  Returns the host
// directory.
std::string AddNewFiles(const BuiltBoard& board) {
  const std::string kept = board.Host(std::string(kDir) + "KEPT.ZIP");
  // The slash is kept, so host names can be appended to the result directly.
  const std::string dir = kept.substr(0, kept.rfind('/') + 1);
  for (const NewArchive& archive : Archives()) {
    std::string error =
        MakeArchive(archive.tool, dir + archive.host_name, archive.members);
    EXPECT_EQ("", error) << archive.host_name;
  }
  // Cut short: no description, and one note.
  std::string whole = board.Read(std::string(kDir) + "TENLINES.ZIP");
  // The end of a ZIP file holds its central directory, so the first 40 bytes alone cannot be read
  // as an archive. The copy is taken after the loop because TENLINES.ZIP must exist by then.
  std::ofstream(dir + "DAMAGED.ZIP", std::ios::binary) << whole.substr(0, 40);
  std::ofstream(dir + "PLAIN.TXT", std::ios::binary) << "not an archive\r\n";
  std::ofstream(dir + "not dos name.zip", std::ios::binary) << "x";
  std::ofstream(dir + "sffiles.old", std::ios::binary) << "the board's own";
  std::ofstream(dir + ".hidden", std::ios::binary) << "the host's own";
  // This has to follow all the writes above, since writing sets a new time. FRESH.ZIP is made
  // after the loop so that it keeps the current time and is left out as still changing.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    SetTime(entry.path().string(), kSettled);
  // Still arriving.
  std::ofstream(dir + "FRESH.ZIP", std::ios::binary) << "uploading";
  return dir;
}

// The new entries as the listing must end: in byte order of the written
// name, sizes as the disk has them.
std::vector<std::string> ExpectedEntries(const std::string& dir) {
  // Sizes are read from the disk, so the new files must be in place before this function is
  // called.
  struct Expected {
    std::string written, host;
    std::vector<std::string> description;
  };
  std::vector<Expected> all;
  for (const NewArchive& a : Archives())
    all.push_back({a.written, a.host_name, a.description});
  all.push_back({"DAMAGED.ZIP", "DAMAGED.ZIP", {}});
  all.push_back({"PLAIN.TXT", "PLAIN.TXT", {}});
  // std::string compares its characters as unsigned bytes. CAF with byte 82h comes first and
  // TENLINES.ZIP last; the tests rely on that when they use expected.back() and the first and last
  // JSON items.
  std::sort(all.begin(), all.end(), [](const Expected& a, const Expected& b) {
    return a.written < b.written;
  });
  std::vector<std::string> lines;
  for (const Expected& e : all) {
    std::string rest = kDate;
    // Two spaces set the first line off from the date, and byte 02h stands before each further
    // one: "06-15-26  From DESC.SDI", 02h, " indented".
    for (size_t i = 0; i < e.description.size(); ++i)
      rest += (i == 0 ? "  " : "\x02") + e.description[i];
    lines.push_back(Entry(e.written,
                          SizeText(static_cast<int64_t>(
                              std::filesystem::file_size(dir + e.host))),
                          rest));
  }
  return lines;
}

// The test's own options go ahead of the board's arguments.
ProgramOutput RunOn(const BuiltBoard& board, std::vector<std::string> words) {
  for (const std::string& word : board.Arguments()) words.push_back(word);
  std::vector<std::string> environment = board.Environment();
  environment.push_back("TZ=UTC");
  return RunProgram(VANTREL_BINARY, words, environment, board.root());
}

// A file that cannot be opened gives an empty string, so a check that some text is absent would
// pass on a missing log; the checks for present text catch that case.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(AddNewTest, EntersTheNewFilesOnceWithTheirDescriptions) {
  BuiltBoard board(NewFilesBoard());
  ASSERT_TRUE(board.built()) << board.error();
  const std::string dir = AddNewFiles(board);
  const std::vector<std::string> expected = ExpectedEntries(dir);
  // Must be read before the run, which rewrites this file; the backup is compared with it below.
  const std::string old_listing = board.Read(std::string(kDir) + "SFFILES.BBS");
  const std::string log = board.root() + "/run.log";

  ProgramOutput run = RunOn(board, {"--add-new", "--log", log});
  ASSERT_EQ(0, run.exit_code) << run.err;
  const std::string listing = board.Read(std::string(kDir) + "SFFILES.BBS");
  std::vector<std::string> lines = TextLines(listing);
  // Guards the iterator arithmetic below, which would step before the start of a shorter listing.
  ASSERT_GE(lines.size(), expected.size() + 3);
  // The listing's own entries, then the new ones, and nothing else.
  std::vector<std::string> tail(lines.end() - expected.size() - 3, lines.end());
  std::vector<std::string> want = {
      Entry("KEPT.ZIP", "0,004", "03-01-96  Listed before"),
      Entry("MIXED.ZIP", "0,003", "03-01-96  Listed in another letter case"),
      "verylongname.zip  Listed under its long name"};
  want.insert(want.end(), expected.begin(), expected.end());
  EXPECT_EQ(want, tail);
  // Three old entries and ten new ones: the eight archives, DAMAGED.ZIP and PLAIN.TXT.
  EXPECT_EQ(1u, Occurrences(listing, "Total Files: 13 "));
  // The backup holds the listing as it was.
  EXPECT_EQ(old_listing, board.Read(std::string(kDir) + "SFFILES.BAK"));

  const std::string record = ReadHost(log);
  EXPECT_NE(std::string::npos, record.find("  13 entries kept, 0 dropped"))
      << record;
  EXPECT_EQ(std::string::npos, record.find("verylongname.zip\n")) << record;
  EXPECT_NE(std::string::npos,
            record.find("  added: TENLINES.ZIP " +
                        SizeText(static_cast<int64_t>(
                            std::filesystem::file_size(dir + "TENLINES.ZIP"))) +
                        " " + kDate + " Tool line 1\n"));
  // The record is in UTF-8, unlike the listing.
  EXPECT_NE(std::string::npos, record.find("  added: CAF\xC3\xA9.ZIP "));
  EXPECT_NE(std::string::npos, record.find(" Packed by arj\n"));
  EXPECT_NE(std::string::npos, record.find("    damaged archive: "));
  // Only the cut archive earns the note; PLAIN.TXT, which is no archive, is entered without one.
  EXPECT_EQ(1u, Occurrences(record, "damaged archive"));
  EXPECT_NE(std::string::npos,
            record.find("  not entered: not a DOS name: not dos name.zip\n"));
  EXPECT_NE(std::string::npos,
            record.find("  not entered: changed during the run: FRESH.ZIP\n"));
  EXPECT_EQ(std::string::npos, record.find("size: TENLINES"));
  EXPECT_EQ(std::string::npos, record.find("sffiles.old"));
  EXPECT_EQ(std::string::npos, record.find(".hidden"));
  EXPECT_EQ(10u, Occurrences(record, "  added: "));

  // The master list unfolds the descriptions.
  const std::string master = board.Read("C:\\FILES\\MASTER\\ALLFILES.TXT");
  EXPECT_NE(
      std::string::npos,
      master.find(expected.back().substr(0, expected.back().find('\x02')) +
                  "\r\n" + kIndent + "Tool line 2\r\n"))
      << master;
  EXPECT_NE(std::string::npos, master.find(kIndent + "Tool line 10\r\n"));

  // The next night nothing is added again.
  const std::string log2 = board.root() + "/run2.log";
  ProgramOutput again = RunOn(board, {"--add-new", "--log", log2});
  ASSERT_EQ(0, again.exit_code) << again.err;
  EXPECT_EQ(listing, board.Read(std::string(kDir) + "SFFILES.BBS"));
  const std::string record2 = ReadHost(log2);
  // FRESH.ZIP is still in the directory and unlisted, so this also shows that it was not taken in
  // on the second run.
  EXPECT_EQ(0u, Occurrences(record2, "added: ")) << record2;
  EXPECT_NE(std::string::npos, record2.find("  13 entries kept, 0 dropped"));
}

TEST(AddNewTest, DryRunAndReportShowThemAndWriteNothing) {
  BuiltBoard board(NewFilesBoard());
  ASSERT_TRUE(board.built()) << board.error();
  const std::string dir = AddNewFiles(board);
  const std::vector<std::string> expected = ExpectedEntries(dir);
  // Taken after the files are added and before the first run, so the comparison at the end covers
  // all five runs.
  const auto before = TreeStateOf(board.root());

  ProgramOutput dry = RunOn(board, {"--dry-run", "--diff", "--add-new"});
  EXPECT_EQ(0, dry.exit_code) << dry.err;
  // No child: the ARJ archive's description is not read.
  EXPECT_NE(std::string::npos,
            dry.out.find("  added: OLD.ARJ " +
                         SizeText(static_cast<int64_t>(
                             std::filesystem::file_size(dir + "OLD.ARJ"))) +
                         " " + kDate + " not read (dry run)\n"))
      << dry.out;
  EXPECT_EQ(10u, Occurrences(dry.out, "  added: "));
  EXPECT_NE(std::string::npos,
            dry.out.find("\n+" + Cp437TextToUtf8(expected.back()) + "\n"));

  ProgramOutput report = RunOn(board, {"--report", "--add-new"});
  EXPECT_EQ(0, report.exit_code) << report.err;
  // No other name comes between the heading and this one, so the report sorts the names as the
  // listing does.
  EXPECT_NE(std::string::npos,
            report.out.find("  to add:\n    CAF\xC3\xA9.ZIP "))
      << report.out;
  EXPECT_NE(std::string::npos,
            report.out.find(" " + std::string(kDate) + " Tool line 1\n"));
  // Without --add-new the same directory must give no such section.
  ProgramOutput plain = RunOn(board, {"--report"});
  EXPECT_EQ(std::string::npos, plain.out.find("to add:"));

  ProgramOutput json_run = RunOn(board, {"--report=json", "--add-new"});
  EXPECT_EQ(0, json_run.exit_code) << json_run.err;
  nlohmann::json json = nlohmann::json::parse(json_run.out);
  const nlohmann::json& to_add = json["areas"][0]["toAdd"];
  // Has to be an ASSERT: indexing a const JSON array past its end is undefined, and items 0 and 9
  // are read next.
  ASSERT_EQ(10u, to_add.size());
  EXPECT_EQ("CAF\xC3\xA9.ZIP", to_add[0]["name"]);
  EXPECT_EQ("TENLINES.ZIP", to_add[9]["name"]);
  EXPECT_EQ(kDate, to_add[9]["date"]);
  EXPECT_EQ(10u, to_add[9]["description"].size());
  EXPECT_FALSE(
      nlohmann::json::parse(RunOn(board, {"--report=json"}).out)["areas"][0]
          .contains("toAdd"));

  EXPECT_EQ("", StateDifferences(before, TreeStateOf(board.root())));
}

}  // namespace
}  // namespace vantrel
