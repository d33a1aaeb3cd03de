// The real binary with --dry-run: the record of what a real run then does,
// line for line, and a board whose every file and directory keeps its
// bytes, mode, modification and change time.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The record without the archive's line, which only a real run can fill.
std::vector<std::string> WithoutArchiveLine(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& line) {
    return line.rfind("archive: ", 0) == 0;
  });
  return lines;
}

ProgramOutput RunWith(const BuiltBoard& board, std::vector<std::string> words,
                      bool update_from_cd_rom = false) {
  for (const std::string& word : board.Arguments(update_from_cd_rom))
    words.push_back(word);
  return RunProgram(VANTREL_BINARY, words, board.Environment(), board.root());
}

// One area: a size to refresh, an entry of a missing file with the line
// continuing it, an indented line, a description in CP437.
BoardDescription SmallBoard() {
  BoardDescription board = BoardWithConfig(
      {"Dry Board", "Sysop", "Y Y", "C:\\SF\\", "N", "N 0", "ALLFILES.TXT", "Z",
       "Y 1", "N 1", "N 1", "", "", "", "", "N"});
  FileAreaDescription area =
      Area("Uploads", "C:\\FILES\\UP\\",
           {Entry("HERE.ZIP", "1", "03-01-96  Caf\x82 au lait"),
            Entry("GONE.ZIP", "7", "03-01-96  Not there"), "|  goes with it",
            "    an indented line"});
  area.files = {{"HERE.ZIP", 4}};
  board.areas.push_back(area);
  return board;
}

TEST(DryRunTest, RecordsWhatTheRealRunThenDoesAndTouchesNothing) {
  struct Case {
    std::string name;
    BoardDescription board;
    bool update_from_cd_rom;
    int nights_before;  // real runs before the dry one
  } cases[] = {
      {"sample board", SampleBoard(), false, 0},
      {"sample board from the CD-ROM", SampleBoard(), true, 0},
      {"sample board, second night", SampleBoard(), false, 1},
      {"small board", SmallBoard(), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltBoard board(c.board);
    ASSERT_TRUE(board.built()) << board.error();
    for (int i = 0; i < c.nights_before; ++i)
      ASSERT_EQ(0, board.Run(c.update_from_cd_rom).exit_code);
    const auto before = TreeStateOf(board.root());
    ProgramOutput dry = RunWith(board, {"--dry-run"}, c.update_from_cd_rom);
    EXPECT_EQ("", StateDifferences(before, TreeStateOf(board.root())));

    ScratchDirectory logs;
    const std::string log = logs.path() + "/run.log";
    ProgramOutput real = RunWith(board, {"--log", log}, c.update_from_cd_rom);
    EXPECT_EQ(real.exit_code, dry.exit_code);
    std::vector<std::string> logged = LfLines(ReadWholeFile(log));
    ASSERT_GE(logged.size(), 2u);
    logged.erase(logged.begin());
    logged.pop_back();
    EXPECT_EQ(WithoutArchiveLine(logged), WithoutArchiveLine(LfLines(dry.out)));
    EXPECT_NE(std::string::npos, dry.out.find("area 1 "));
  }
}

// What only a real run's writes would meet is found by the dry run too:
// the same record, exit code and standard error.  (As root an unwritable
// directory is written all the same, by both.)
TEST(DryRunTest, PredictsTheFailuresOfTheRealRun) {
  const struct {
    std::string name;
    std::function<void(const BuiltBoard&)> spoil;
    bool unmapped_area = false;
  } kCases[] = {
      {"a protected listing",
       [](const BuiltBoard& board) {
         fs::permissions(board.Host("C:\\FILES\\PICKS\\SFFILES.BBS"),
                         fs::perms::owner_read | fs::perms::group_read |
                             fs::perms::others_read);
       }},
      {"a protected master-list area's listing",
       [](const BuiltBoard& board) {
         fs::permissions(board.Host("C:\\FILES\\MASTER\\SFFILES.BBS"),
                         fs::perms::owner_read);
       }},
      {"a missing text directory",
       [](const BuiltBoard& board) {
         fs::remove_all(board.Host("C:\\SF\\TEXT\\"));
       }},
      {"an unwritable text directory",
       [](const BuiltBoard& board) {
         fs::permissions(board.Host("C:\\SF\\TEXT\\"),
                         fs::perms::owner_read | fs::perms::owner_exec);
       }},
      {"an area on a drive without a host directory", [](const BuiltBoard&) {},
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    BoardDescription description = SampleBoard();
    if (c.unmapped_area)
      description.areas.insert(
          description.areas.begin() + 1,
          Area("Lost", "Q:\\FILES\\",
               {Entry("ONE.ZIP", "1", "01-01-95  A file")}));
    BuiltBoard board(description);
    ASSERT_TRUE(board.built()) << board.error();
    c.spoil(board);
    const auto before = TreeStateOf(board.root());
    ProgramOutput dry = RunWith(board, {"--dry-run"});
    EXPECT_EQ("", StateDifferences(before, TreeStateOf(board.root())));
    ScratchDirectory logs;
    const std::string log = logs.path() + "/run.log";
    ProgramOutput real = RunWith(board, {"--log", log});
    EXPECT_EQ(real.exit_code, dry.exit_code);
    // Only the archiver's line is the real run's own.
    std::vector<std::string> real_err = LfLines(real.err);
    std::erase_if(real_err, [](const std::string& line) {
      return line.rfind("vantrel: archiver ", 0) == 0;
    });
    EXPECT_EQ(real_err, LfLines(dry.err));
    std::vector<std::string> logged = LfLines(ReadWholeFile(log));
    ASSERT_GE(logged.size(), 2u);
    logged.erase(logged.begin());
    logged.pop_back();
    EXPECT_EQ(WithoutArchiveLine(logged), WithoutArchiveLine(LfLines(dry.out)));
    // The text directory as it was, for the scratch directory's removal.
    std::error_code ec;
    fs::permissions(board.Host("C:\\SF\\TEXT\\"), fs::perms::owner_all, ec);
  }
}

TEST(DryRunTest, DiffShowsEachRewrittenListingInUtf8) {
  BuiltBoard board(SmallBoard());
  ASSERT_TRUE(board.built()) << board.error();
  ProgramOutput dry = RunWith(board, {"--dry-run", "--diff"});
  EXPECT_EQ(0, dry.exit_code) << dry.err;
  const std::string out = dry.out;
  size_t diff = out.find("--- C:\\FILES\\UP\\SFFILES.BBS\n"
                         "+++ C:\\FILES\\UP\\SFFILES.BBS (new)\n@@ -1,4 +1,");
  ASSERT_NE(std::string::npos, diff) << out;
  // The area's lines in the record come first, then its diff.
  EXPECT_LT(out.find("  dropped: file missing: GONE.ZIP"), diff);
  const std::vector<std::string> lines = LfLines(out.substr(diff));
  auto holds = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(holds("-" + Entry("HERE.ZIP", "1", "03-01-96  Café au lait")));
  EXPECT_TRUE(
      holds("+" + Entry("HERE.ZIP", "0,004", "03-01-96  Café au lait")));
  EXPECT_TRUE(holds("-" + Entry("GONE.ZIP", "7", "03-01-96  Not there")));
  EXPECT_TRUE(holds("-|  goes with it"));
  EXPECT_TRUE(holds("-    an indented line"));

  // The master-list area's listing, rewritten twice by a run, gets one
  // diff, from the disk's to the last.
  BuiltBoard sample(SampleBoard());
  ASSERT_TRUE(sample.built()) << sample.error();
  ProgramOutput with_master = RunWith(sample, {"--dry-run", "--diff"});
  EXPECT_EQ(0, with_master.exit_code) << with_master.err;
  EXPECT_EQ(1u, Occurrences(with_master.out,
                            "\n--- C:\\FILES\\MASTER\\SFFILES.BBS\n"));
  EXPECT_EQ(1u, Occurrences(with_master.out,
                            "\n--- C:\\FILES\\PICKS\\SFFILES.BBS\n"));
}

}  // namespace
}  // namespace vantrel
