// The real binary on listings as sysops keep them with the tools of other
// systems: LF line ends, lines appended behind an old 1Ah, padding after
// the end mark, a UTF-8 byte-order mark, files too large for the size
// columns, names that begin like the master list's.  One board per case;
// each case checks the new listing, SFFILES.BAK, the area's block in the
// master list, and that a second run leaves the listing as the first left
// it.
//
// The expectations are written out here byte for byte, not worked out with
// the program's own code.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

constexpr const char* kCaseDir = "C:\\FILES\\CASE\\";
constexpr const char* kOtherDir = "C:\\FILES\\OTHER\\";

struct KeptCase {
  const char* name;
  std::string listing;          // area 1's listing, byte for byte
  std::vector<AreaFile> files;  // what lies in its directory
  bool drop_missing = true;     // configuration line 3 "Y Y", else "Y"
  // Area 1 receives the master list and is named in line 14, so that its
  // listing is only read and the entries are appended to it.
  bool master_area = false;
  // The new listing below its header; with master_area, the whole listing
  // before the two entries.
  std::vector<std::string> body;
  std::optional<std::string> backup;  // SFFILES.BAK; none when not written
  // The area's lines in the master list, and its totals there.
  std::vector<std::string> master_lines;
  int files_counted = 0;
  const char* bytes_counted = "0";
};

// The board: area 1 holds the case; the master list FILES (archive
// FILES.ZIP) goes to area 2 unless the case says area 1; headers in
// style 1, no bulletins.  An archive lies there already, so that both
// entries are made whether or not the host has an archiver.
BoardDescription KeptBoard(const KeptCase& c) {
  BoardDescription board = BoardWithConfig(
      {"Kept Listings Board", "Test Sysop", c.drop_missing ? "Y Y" : "Y",
       "C:\\SF\\", "N", c.master_area ? "Y 1" : "Y 2", "FILES", "Z", "Y 1",
       "N 1", "N 1", "Every file on the board", "", c.master_area ? "1" : "",
       "", "N"});
  FileAreaDescription area = Area("Case Area", kCaseDir, {"PLACE.HOLDER"});
  area.files = c.files;
  FileAreaDescription other =
      Area("Other Area", kOtherDir,
           {Entry("README.TXT", "0,010", "03-01-96  Read me")});
  other.files = {{"README.TXT", 10}};
  (c.master_area ? area : other).files.push_back({"FILES.ZIP", 0});
  board.areas = {area, other};
  return board;
}

// The bytes a DOS file name may begin with: "!", 23h to 29h, "-", the
// digits, "@" and the capitals, "^" to "{", "}" and "~".
bool IsEntryStart(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b == 0x21 || (b >= 0x23 && b <= 0x29) || b == 0x2D ||
         (b >= 0x30 && b <= 0x39) || (b >= 0x40 && b <= 0x5A) ||
         (b >= 0x5E && b <= 0x7B) || b == 0x7D || b == 0x7E;
}

// The header of a rewritten listing: its leading lines that no entry and
// no continuation begins (box-drawing bytes, blanks).
size_t HeaderLines(const std::vector<std::string>& lines) {
  size_t count = 0;
  for (const std::string& line : lines) {
    if (!line.empty() && (IsEntryStart(line[0]) || line[0] == '\x02')) break;
    ++count;
  }
  return count;
}

// Area 1's block in the master list: the totals line and the lines that
// follow the block up to the next block.
struct MasterBlock {
  std::string totals;
  std::vector<std::string> lines;
};

MasterBlock CaseBlock(const std::string& master_list) {
  MasterBlock block;
  std::vector<std::string> lines = CrlfLines(master_list);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("\xB3 Case Area ", 0) != 0) continue;
    if (i + 1 < lines.size()) block.totals = lines[i + 1];
    for (size_t j = i + 5; j < lines.size() && !lines[j].empty(); ++j)
      block.lines.push_back(lines[j]);
    break;
  }
  return block;
}

const std::string kIndent(33, ' ');

std::vector<KeptCase> Cases() {
  return {
      {.name = "lf_line_ends",
       .listing = "ONE.ZIP         0,001  03-01-96  First\n"
                  "GONE.ZIP        0,002  03-01-96  Missing\n"
                  "TWO.ZIP         0,003  03-01-96  Second\n",
       .files = {{"ONE.ZIP", 1234}, {"TWO.ZIP", 5678}},
       .body = {"ONE.ZIP         1,234  03-01-96  First",
                "TWO.ZIP         5,678  03-01-96  Second"},
       .backup = "ONE.ZIP         0,001  03-01-96  First\r\n"
                 "GONE.ZIP        0,002  03-01-96  Missing\r\n"
                 "TWO.ZIP         0,003  03-01-96  Second\r\n",
       .master_lines = {"ONE.ZIP         1,234  03-01-96  First",
                        "TWO.ZIP         5,678  03-01-96  Second"},
       .files_counted = 2,
       .bytes_counted = "6,912"},
      {.name = "cr_alone_and_a_continuation_after_lf",
       .listing = "ONE.ZIP         0,001  03-01-96  First\r"
                  "\x02"
                  "its second line\n"
                  "TWO.ZIP         0,003  03-01-96  Second",
       .files = {{"ONE.ZIP", 10}, {"TWO.ZIP", 20}},
       .body = {"ONE.ZIP         0,010  03-01-96  First",
                "\x02"
                "its second line",
                "TWO.ZIP         0,020  03-01-96  Second"},
       .backup = "ONE.ZIP         0,001  03-01-96  First\r\n"
                 "\x02"
                 "its second line\r\n"
                 "TWO.ZIP         0,003  03-01-96  Second\r\n",
       .master_lines = {"ONE.ZIP         0,010  03-01-96  First",
                        kIndent + "its second line",
                        "TWO.ZIP         0,020  03-01-96  Second"},
       .files_counted = 2,
       .bytes_counted = "30"},
      {.name = "lines_appended_behind_the_end_mark",
       .listing = "OLD.ZIP         0,001  01-01-96  Before the mark\r\n\x1A"
                  "NEW.ZIP         0,001  03-01-96  Appended by a script\n",
       .files = {{"OLD.ZIP", 100}, {"NEW.ZIP", 200}},
       .body = {"OLD.ZIP         0,100  01-01-96  Before the mark",
                "NEW.ZIP         0,200  03-01-96  Appended by a script"},
       .backup = "OLD.ZIP         0,001  01-01-96  Before the mark\r\n"
                 "NEW.ZIP         0,001  03-01-96  Appended by a script\r\n",
       .master_lines =
           {"OLD.ZIP         0,100  01-01-96  Before the mark",
            "NEW.ZIP         0,200  03-01-96  Appended by a script"},
       .files_counted = 2,
       .bytes_counted = "300"},
      {.name = "end_mark_inside_a_line",
       .listing = "OLD.ZIP         0,001  01-01-96  Before the mark\x1A\x1A"
                  "NEW.ZIP         0,001  03-01-96  Appended\r\n",
       .files = {{"OLD.ZIP", 100}},
       .drop_missing = false,
       .body = {"OLD.ZIP         0,100  01-01-96  Before the mark",
                "NEW.ZIP         0,001  03-01-96  Appended"},
       .backup = "OLD.ZIP         0,001  01-01-96  Before the mark\r\n"
                 "NEW.ZIP         0,001  03-01-96  Appended\r\n",
       .master_lines = {"OLD.ZIP         0,100  01-01-96  Before the mark",
                        "NEW.ZIP         0,001  03-01-96  Appended"},
       .files_counted = 2,
       .bytes_counted = "101"},
      {.name = "end_mark_with_padding_behind_it",
       .listing = "ONE.ZIP         0,001  03-01-96  First\r\n\x1A\x1A\r\n" +
                  std::string(40, '\0') + std::string(80, '\x1A'),
       .files = {{"ONE.ZIP", 7}},
       .body = {"ONE.ZIP         0,007  03-01-96  First"},
       .backup = "ONE.ZIP         0,001  03-01-96  First\r\n",
       .master_lines = {"ONE.ZIP         0,007  03-01-96  First"},
       .files_counted = 1,
       .bytes_counted = "7"},
      {.name = "byte_order_mark",
       .listing = "\xEF\xBB\xBF"
                  "ONE.ZIP         0,001  03-01-96  First\r\n"
                  "TWO.ZIP         0,001  03-01-96  Second\r\n",
       .files = {{"ONE.ZIP", 100}, {"TWO.ZIP", 200}},
       .body = {"ONE.ZIP         0,100  03-01-96  First",
                "TWO.ZIP         0,200  03-01-96  Second"},
       .backup = "\xEF\xBB\xBF"
                 "ONE.ZIP         0,001  03-01-96  First\r\n"
                 "TWO.ZIP         0,001  03-01-96  Second\r\n",
       .master_lines = {"ONE.ZIP         0,100  03-01-96  First",
                        "TWO.ZIP         0,200  03-01-96  Second"},
       .files_counted = 2,
       .bytes_counted = "300"},
      {.name = "file_of_ten_billion_bytes",
       .listing = "BIG.ISO         0,001  02-02-96  A big image\r\n",
       .files = {{"BIG.ISO", 10000000000}},
       .body = {"BIG.ISO     10000000,000  02-02-96  A big image"},
       .backup = "BIG.ISO         0,001  02-02-96  A big image\r\n",
       .master_lines = {"BIG.ISO     10000000,000  02-02-96  A big image"},
       .files_counted = 1,
       .bytes_counted = "10,000,000,000"},
      {.name = "file_whose_size_fills_columns_14_to_21",
       .listing = "HUGE.IMG    10000000,000  02-02-96  Larger still\r\n",
       .files = {{"HUGE.IMG", 123456789012}},
       .body = {"HUGE.IMG    123456789,012  02-02-96  Larger still"},
       .backup = "HUGE.IMG    10000000,000  02-02-96  Larger still\r\n",
       .master_lines = {"HUGE.IMG    123456789,012  02-02-96  Larger still"},
       .files_counted = 1,
       .bytes_counted = "123,456,789,012"},
      {.name = "wide_size_of_a_missing_file",
       .listing = "BIG.ISO     10000000,000  02-02-96  A big image\r\n",
       .files = {},
       .drop_missing = false,
       .body = {"BIG.ISO     10000000,000  02-02-96  A big image"},
       .backup = "BIG.ISO     10000000,000  02-02-96  A big image\r\n",
       .master_lines = {"BIG.ISO     10000000,000  02-02-96  A big image"},
       .files_counted = 1,
       .bytes_counted = "10,000,000,000"},
      {.name = "names_beginning_like_the_master_list",
       .listing = "FILESCAN.ZIP    0,001  03-01-96  Not the master list\r\n"
                  "files.zip       0,002  01-01-96  An old archive entry\r\n"
                  "FILES           0,003  01-01-96  An old list entry\r\n"
                  "FILES.ZIP2      0,004  03-01-96  Not the archive\r\n",
       .files = {{"FILESCAN.ZIP", 42}, {"FILES.ZIP2", 8}},
       .body = {"FILESCAN.ZIP    0,042  03-01-96  Not the master list",
                "FILES.ZIP2      0,008  03-01-96  Not the archive"},
       .backup = "FILESCAN.ZIP    0,001  03-01-96  Not the master list\r\n"
                 "files.zip       0,002  01-01-96  An old archive entry\r\n"
                 "FILES           0,003  01-01-96  An old list entry\r\n"
                 "FILES.ZIP2      0,004  03-01-96  Not the archive\r\n",
       // The old entries still reach the master list, as they stand.
       .master_lines = {"FILESCAN.ZIP    0,042  03-01-96  Not the master list",
                        "files.zip       0,002  01-01-96  An old archive entry",
                        "FILES           0,003  01-01-96  An old list entry",
                        "FILES.ZIP2      0,008  03-01-96  Not the archive"},
       .files_counted = 2,
       .bytes_counted = "50"},
      {.name = "master_list_entries_behind_appended_lines",
       .listing = "NEWFILES.TXT    0,300  03-01-96  New this week\r\n\x1A"
                  "UPLOAD.ZIP      0,400  03-01-96  Appended upload\n",
       .files = {{"NEWFILES.TXT", 300}, {"UPLOAD.ZIP", 400}},
       .master_area = true,
       .body = {"NEWFILES.TXT    0,300  03-01-96  New this week",
                "UPLOAD.ZIP      0,400  03-01-96  Appended upload"},
       .backup = std::nullopt,
       .master_lines = {"NEWFILES.TXT    0,300  03-01-96  New this week",
                        "UPLOAD.ZIP      0,400  03-01-96  Appended upload"},
       .files_counted = 2,
       .bytes_counted = "700"},
      {.name = "master_list_entries_behind_an_unended_line",
       .listing = "NEWFILES.TXT    0,300  03-01-96  New this week\r\n\x1A"
                  "UPLOAD.ZIP      0,400  03-01-96  No line end",
       .files = {{"NEWFILES.TXT", 300}, {"UPLOAD.ZIP", 400}},
       .master_area = true,
       .body = {"NEWFILES.TXT    0,300  03-01-96  New this week",
                "UPLOAD.ZIP      0,400  03-01-96  No line end"},
       .backup = std::nullopt,
       .master_lines = {"NEWFILES.TXT    0,300  03-01-96  New this week",
                        "UPLOAD.ZIP      0,400  03-01-96  No line end"},
       .files_counted = 2,
       .bytes_counted = "700"},
  };
}

void ExpectRunWithoutErrors(const ProgramOutput& run) {
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(0, run.signal);
  // The archiver may report on standard error; nothing else may.
  EXPECT_EQ(std::string::npos, run.err.find("Error")) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("Cannot")) << run.err;
}

void CheckCase(const KeptCase& c) {
  BuiltBoard board(KeptBoard(c));
  ASSERT_TRUE(board.built()) << board.error();
  const std::string listing_path = std::string(kCaseDir) + "SFFILES.BBS";
  board.Write(listing_path, c.listing);

  ExpectRunWithoutErrors(board.Run());
  const std::string first = board.Read(listing_path);
  const std::vector<std::string> lines = TextLines(first);
  const std::string backup_path = std::string(kCaseDir) + "SFFILES.BAK";

  if (c.master_area) {
    // Read, not rewritten: the listing stays whole, text behind the 1Ah
    // included, and the two entries follow it on lines of their own.
    ASSERT_EQ(c.listing, first.substr(0, c.listing.size()));
    ASSERT_EQ(c.body.size() + 2, lines.size());
    EXPECT_EQ(c.body, std::vector<std::string>(lines.begin(), lines.end() - 2));
    EXPECT_EQ(0u, lines[c.body.size()].rfind("FILES        ", 0));
    EXPECT_EQ(0u, lines[c.body.size() + 1].rfind("FILES.ZIP    ", 0));
    EXPECT_FALSE(std::filesystem::exists(board.Host(backup_path)));
  } else {
    // Every line ended CR LF, no byte-order mark, no 1Ah.
    EXPECT_TRUE(SameBytes(Crlf(lines), first));
    const size_t header = HeaderLines(lines);
    EXPECT_EQ(7u, header);  // style 1 without header text
    EXPECT_EQ(c.body,
              std::vector<std::string>(lines.begin() + header, lines.end()));
    ASSERT_TRUE(c.backup);
    EXPECT_TRUE(SameBytes(*c.backup, board.Read(backup_path)));
    EXPECT_NE(
        std::string::npos,
        first.find("Total Files: " + std::to_string(c.files_counted) + " "));
  }

  const std::string master_dir = c.master_area ? kCaseDir : kOtherDir;
  MasterBlock block = CaseBlock(board.Read(master_dir + "FILES"));
  EXPECT_EQ(c.master_lines, block.lines);
  EXPECT_EQ(0u, block.totals.find(
                    "\xB3 Total Bytes: " + std::string(c.bytes_counted) + " "))
      << block.totals;
  EXPECT_NE(std::string::npos,
            block.totals.find(
                "Total Files: " +
                std::string(4 - std::to_string(c.files_counted).size(), ' ') +
                std::to_string(c.files_counted) + "   \xB3"))
      << block.totals;

  ExpectRunWithoutErrors(board.Run());
  const std::string second = board.Read(listing_path);
  if (c.master_area) {
    // The second run finds what the first left, and adds its entries
    // behind it.
    EXPECT_EQ(first, second.substr(0, first.size()));
    EXPECT_EQ(lines.size() + 2, TextLines(second).size());
  } else {
    EXPECT_TRUE(SameBytes(first, second));
    EXPECT_TRUE(SameBytes(first, board.Read(backup_path)));
  }
}

TEST(KeptListingTest, NothingTheSysopKeptIsLost) {
  for (const KeptCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    CheckCase(c);
  }
}

}  // namespace
}  // namespace vantrel
