// The real binary on listings in the layouts of other boards: nothing of
// a line is cut, no entry is dropped while its file is there, every change
// is in the change record, --report's removed lines are the run's, and the
// second night leaves the listing as the first left it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDir = "C:\\FILES\\A\\";
// Style 1 without the header text.
constexpr size_t kHeaderLines = 7;

// Verified files, missing ones dropped, headers in style 1; with
// `master_list` the master list goes into area 2.
BoardDescription LayoutBoard(const std::vector<std::string>& listing,
                             const std::vector<AreaFile>& files,
                             bool master_list = false) {
  BoardDescription board =
      BoardWithConfig({"Layout Board", "Sysop", "Y Y", "C:\\SF\\", "N",
                       master_list ? "Y 2" : "N 0", "ALLFILES.TXT", "Z", "Y 1",
                       "N 1", "N 1", "Every file", "", "", "", "N"});
  FileAreaDescription area = Area("Imported", kDir, listing);
  area.files = files;
  board.areas.push_back(area);
  if (master_list) board.areas.push_back(Area("Lists", "C:\\FILES\\LISTS\\"));
  return board;
}

ProgramOutput RunWith(const BuiltBoard& board, std::vector<std::string> words) {
  for (const std::string& word : board.Arguments()) words.push_back(word);
  return RunProgram(VANTREL_BINARY, words, board.Environment(), board.root());
}

// The lines of area 1's block in a change record or a report, below its
// title (and, in a record, its count line).
std::vector<std::string> AreaBlock(const std::string& text, bool record) {
  std::vector<std::string> block;
  bool in_area = false;
  for (const std::string& line : LfLines(text)) {
    if (line.rfind("area ", 0) == 0) {
      if (in_area) break;
      in_area = line.rfind("area 1 ", 0) == 0;
      continue;
    }
    if (!in_area) continue;
    if (line.rfind("  ", 0) != 0) break;
    block.push_back(line);
  }
  if (record && !block.empty()) block.erase(block.begin());
  return block;
}

// The block's lines that begin with `prefix`, without it.
std::vector<std::string> WithPrefix(const std::vector<std::string>& block,
                                    const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : block)
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

std::vector<std::string> RemovedInRecord(
    const std::vector<std::string>& block) {
  std::vector<std::string> removed;
  for (const std::string& line : block)
    for (const char* reason : {"  removed: not an entry line: ",
                               "  removed: 02h line after a removed line: "})
      if (line.rfind(reason, 0) == 0)
        removed.push_back(line.substr(std::string(reason).size()));
  return removed;
}

TEST(OtherLayoutTest, EveryByteKeptOrRecorded) {
  const std::string tab = "\t";
  struct Case {
    const char* name;
    std::vector<std::string> listing;
    std::vector<AreaFile> files;
    bool join;
    std::vector<std::string> listed;  // the new listing below its header
    std::vector<std::string> record;  // the area's lines below its counts
    std::string report_count;  // the count line's "kept" part, to be sure
  } cases[] = {
      {"description from column 14",
       {"386.doc      80386 processor manual (Russian)"},
       {{"386.doc", 229140}},
       false,
       {Entry("386.DOC", "229,140", "80386 processor manual (Russian)")},
       {"  size: 386.DOC none -> 229,140",
        "  re-laid out: 386.doc      80386 processor manual (Russian)"},
       "1 entry kept"},
      {"date, time and bytes after the name",
       {"2all.zip  12/15/2010 06:34 PM  11258 Bytes"},
       {{"2all.zip", 11258}},
       false,
       {Entry("2ALL.ZIP", "11,258", "12/15/2010 06:34 PM  11258 Bytes")},
       {"  size: 2ALL.ZIP none -> 11,258",
        "  re-laid out: 2all.zip  12/15/2010 06:34 PM  11258 Bytes"},
       "1 entry kept"},
      {"a TAB after the name",
       {"FOO.ZIP" + tab + "A description", "BAR.ZIP" + tab + "Not there"},
       {{"FOO.ZIP", 10}},
       false,
       {Entry("FOO.ZIP", "0,010", "A description")},
       // A TAB is shown as CP437 shows it.
       {"  size: FOO.ZIP none -> 10",
        "  re-laid out: FOO.ZIP\u25CBA description",
        "  dropped: file missing: BAR.ZIP\u25CBNot there"},
       "1 entry kept"},
      {"names longer than 12 characters",
       {"AmigaFax1_42.lha   502K Fax package. 1.42 adds Class-2.0 support",
        "amigancp18.lha     131K Link Amiga to Psion S3/a palmtops"},
       {{"AmigaFax1_42.lha", 502}},
       false,
       {"AmigaFax1_42.lha   502K Fax package. 1.42 adds Class-2.0 support"},
       {"  kept unchanged: name longer than 12 characters: "
        "AmigaFax1_42.lha   502K Fax package. 1.42 adds Class-2.0 support",
        "  dropped: file missing: "
        "amigancp18.lha     131K Link Amiga to Psion S3/a palmtops"},
       "1 entry kept"},
      {"a banner, a quoted name and block art at the top",
       {" Aminet Amiga CDROM, March 1994.", " -------------------------", "",
        "\"DOORKIT.ZIP\" Door kit", "\xDB\xDB\xB2 FILES \xB2\xDB\xDB",
        Entry("KEPT.ZIP", "3", "03-01-96  Kept"),
        "\x02"
        "after a kept entry",
        "   ",
        "\x02"
        "stray"},
       {{"KEPT.ZIP", 3}},
       false,
       {Entry("KEPT.ZIP", "0,003", "03-01-96  Kept"), "\x02"
                                                      "after a kept entry"},
       {"  removed: not an entry line:  Aminet Amiga CDROM, March 1994.",
        "  removed: not an entry line:  -------------------------",
        "  removed: not an entry line: \"DOORKIT.ZIP\" Door kit",
        "  removed: not an entry line: \u2588\u2588\u2593 FILES "
        "\u2593\u2588\u2588",
        "  removed: 02h line after a removed line: \u263Bstray"},
       "1 entry kept"},
      {"indented lines without the option",
       {"1LINE14B.ZIP     55475  03-27-92  {THP}'s One Liners Door v1.4b",
        "                                  designed to load in login"},
       {{"1LINE14B.ZIP", 55475}},
       false,
       {Entry("1LINE14B.ZIP", "55,475",
              "55475  03-27-92  {THP}'s One Liners Door v1.4b")},
       {"  size: 1LINE14B.ZIP 547 -> 55,475",
        "  re-laid out: 1LINE14B.ZIP     55475  03-27-92  {THP}'s One Liners "
        "Door v1.4b",
        "  removed: not an entry line:                                   "
        "designed to load in login"},
       "1 entry kept"},
      {"indented and | lines joined, their entries present and missing",
       {"1LINE14B.ZIP     55475  03-27-92  {THP}'s One Liners Door v1.4b",
        "                                  designed to load in login",
        "                                  and user stats screen.",
        "1WOLF3D.ZIP   [0]  Wolfenstein 3-D - Shareware demo version ",
        "                               | game.  Has 3-D \"fast\" game play",
        tab + tab + "  musical sound track", "", "    after an empty line",
        "GONE.ZIP      [0]  Not on the disk",
        "                               | goes with it"},
       {{"1LINE14B.ZIP", 55475}, {"1WOLF3D.ZIP", 7}},
       true,
       {Entry("1LINE14B.ZIP", "55,475",
              "55475  03-27-92  {THP}'s One Liners Door v1.4b\x02"
              "designed to load in login\x02"
              "and user stats screen."),
        Entry("1WOLF3D.ZIP", "0,007",
              "[0]  Wolfenstein 3-D - Shareware demo version \x02"
              "game.  Has 3-D \"fast\" game play\x02"
              "musical sound track")},
       {"  size: 1LINE14B.ZIP 547 -> 55,475",
        "  re-laid out: 1LINE14B.ZIP     55475  03-27-92  {THP}'s One Liners "
        "Door v1.4b",
        "  joined:                                   designed to load in login",
        "  joined:                                   and user stats screen.",
        "  size: 1WOLF3D.ZIP none -> 7",
        "  re-laid out: 1WOLF3D.ZIP   [0]  Wolfenstein 3-D - Shareware demo "
        "version ",
        "  joined:                                | game.  Has 3-D \"fast\" "
        "game play",
        "  joined: \u25CB\u25CB  musical sound track",
        "  removed: not an entry line:     after an empty line",
        "  dropped: file missing: GONE.ZIP      [0]  Not on the disk",
        "  dropped: continuation of a dropped entry:                         "
        "       | goes with it"},
       "2 entries kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltBoard board(LayoutBoard(c.listing, c.files));
    ASSERT_TRUE(board.built()) << board.error();
    std::vector<std::string> options;
    if (c.join) options.push_back("--join-continuations");
    std::vector<std::string> report_words = options;
    report_words.push_back("--report");
    ProgramOutput report = RunWith(board, report_words);
    ASSERT_EQ(0, report.exit_code) << report.err;

    ScratchDirectory logs;
    const std::string log = logs.path() + "/run.log";
    std::vector<std::string> run_words = options;
    run_words.insert(run_words.end(), {"--log", log});
    ProgramOutput run = RunWith(board, run_words);
    ASSERT_EQ(0, run.exit_code) << run.err;

    EXPECT_TRUE(SameBytes(Crlf(c.listing),
                          board.Read(std::string(kDir) + "SFFILES.BAK")));
    const std::string listing = board.Read(std::string(kDir) + "SFFILES.BBS");
    std::vector<std::string> lines = TextLines(listing);
    ASSERT_GE(lines.size(), kHeaderLines);
    EXPECT_EQ(c.listed, std::vector<std::string>(lines.begin() + kHeaderLines,
                                                 lines.end()));
    const std::string logged = ReadWholeFile(log);
    const std::vector<std::string> record = AreaBlock(logged, true);
    EXPECT_EQ(c.record, record) << logged;
    EXPECT_NE(std::string::npos, logged.find("  " + c.report_count + ", "))
        << logged;

    // The report names the lines the run removes and re-lays out, in its
    // order.
    const std::vector<std::string> reported = AreaBlock(report.out, false);
    EXPECT_EQ(RemovedInRecord(record),
              WithPrefix(reported, "  the cleaning would remove: "))
        << report.out;
    EXPECT_EQ(WithPrefix(record, "  re-laid out: "),
              WithPrefix(reported, "  re-laid out: "))
        << report.out;

    // The second night finds the board's own layout and its own header,
    // with or without the option.
    for (bool join : {c.join, false}) {
      ProgramOutput again = RunWith(
          board,
          join ? std::vector<std::string>{"--join-continuations", "--dry-run"}
               : std::vector<std::string>{"--dry-run"});
      ASSERT_EQ(0, again.exit_code) << again.err;
      // Only the note on a long name comes again.
      std::vector<std::string> block = AreaBlock(again.out, true);
      std::erase_if(block, [](const std::string& line) {
        return line.rfind("  kept unchanged: ", 0) == 0;
      });
      EXPECT_EQ(std::vector<std::string>{}, block) << again.out;
      EXPECT_NE(std::string::npos,
                again.out.find("header replaced (7 old lines)"))
          << again.out;
    }
    ASSERT_EQ(0, RunWith(board, options).exit_code);
    EXPECT_TRUE(
        SameBytes(listing, board.Read(std::string(kDir) + "SFFILES.BBS")));
  }
}

// The master list shows a joined description as the board's own: each
// joined line under the entry, indented.
TEST(OtherLayoutTest, MasterListUnfoldsJoinedLines) {
  BuiltBoard board(LayoutBoard(
      {"DOC.ZIP       [0]  A manual", "               | in two parts",
       "               | and more"},
      {{"DOC.ZIP", 12}}, true));
  ASSERT_TRUE(board.built()) << board.error();
  ProgramOutput run = RunWith(board, {"--join-continuations"});
  ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 101) << run.err;
  const std::vector<std::string> list =
      TextLines(board.Read("C:\\FILES\\LISTS\\ALLFILES.TXT"));
  auto at = std::find(list.begin(), list.end(),
                      Entry("DOC.ZIP", "0,012", "[0]  A manual"));
  ASSERT_NE(list.end(), at) << Crlf(list);
  ASSERT_GE(list.end() - at, 3);
  EXPECT_NE(std::string::npos, at[1].find("in two parts")) << at[1];
  EXPECT_NE(at[1].find("in two parts"), 0u) << "indented";
  EXPECT_NE(std::string::npos, at[2].find("and more")) << at[2];
}

// The report groups what the run does: the re-laid-out entries, the
// missing ones (with the reason when the run keeps their lines), and a long
// name whose file is there is that file's, so it is neither missing nor
// its file an orphan; two long names that share their first 12 characters
// are two entries.
TEST(OtherLayoutTest, ReportGroupsWhatTheRunDoes) {
  BuiltBoard board(LayoutBoard(
      {" A banner", "386.doc      80386 processor manual",
       "NOFILE.ZIP    O  Offline, kept by its mark",
       "AmigaFax1_42.lha   502K Fax package",
       "AmigaFax1_42.txt   1K The fax package's notes",
       "SharedPrefix1.lha  1K One", "SharedPrefix2.lha  1K Two"},
      {{"386.doc", 9}, {"AmigaFax1_42.lha", 502}, {"AmigaFax1_42.txt", 1}}));
  ASSERT_TRUE(board.built()) << board.error();
  ProgramOutput report = RunWith(board, {"--report=json"});
  ASSERT_EQ(0, report.exit_code) << report.err;
  const nlohmann::json area = nlohmann::json::parse(report.out)["areas"][0];
  EXPECT_EQ(nlohmann::json({" A banner"}), area["removedLines"]);
  EXPECT_EQ(nlohmann::json({"386.doc      80386 processor manual"}),
            area["relaidOut"]);
  EXPECT_EQ(nlohmann::json::array(), area["orphans"]) << area.dump();
  EXPECT_EQ(
      nlohmann::json({"NOFILE.ZIP", "SharedPrefix1.lha", "SharedPrefix2.lha"}),
      area["missing"])
      << area.dump();
  EXPECT_EQ(nlohmann::json::parse(
                R"([{"name": "NOFILE.ZIP", "why": "O in column 15"}])"),
            area["missingKept"]);
}

}  // namespace
}  // namespace vantrel
