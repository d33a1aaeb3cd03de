// The real binary with --log: the change record appended to the log, run
// after run, and the board left exactly as a run without it leaves it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"

namespace vantrel {
namespace {

// The check is EXPECT, not ASSERT, because ASSERT returns without a value and so compiles only in
// a void function. After a failed read the test is marked failed but still gets the description as
// far as it was filled.
BoardDescription SampleBoardDescription() {
  BoardDescription board;
  std::string error;
  EXPECT_TRUE(ReadSampleBoard(&board, &error)) << error;
  return board;
}

// A file that cannot be opened gives an empty string, which RunsIn turns into zero runs, so a log
// that was never written fails the callers' count of runs.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The options go in front of the board's own arguments because the program rejects an option that
// follows CONFIG.
ProgramOutput RunWith(const BuiltBoard& board,
                      std::vector<std::string> options) {
  for (const std::string& word : board.Arguments()) options.push_back(word);
  return RunProgram(VANTREL_BINARY, options, board.Environment(), board.root());
}

// The log's runs: each from its first line to its "exit code" line.
std::vector<std::vector<std::string>> RunsIn(const std::string& log) {
  std::vector<std::vector<std::string>> runs;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    // Lines ahead of the first run line belong to no run and are skipped. Each run is created
    // together with its first line, so front() and back() always have something to return.
    if (line.rfind("vantrel run ", 0) == 0) runs.emplace_back();
    if (!runs.empty()) runs.back().push_back(line);
  }
  return runs;
}

// Whole lines are compared, so the indent of the record's detail lines counts.
bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

TEST(ChangeLogTest, TwoRunsAppendTheirRecordsAndWriteWhatARunWrites) {
  // Two boards from one description, one run with the log and one without, so that the log is the
  // only intended difference.
  BuiltBoard logged(SampleBoardDescription());
  BuiltBoard plain(SampleBoardDescription());
  ASSERT_TRUE(logged.built() && plain.built());
  const std::string log = logged.root() + "/run.log";
  const std::string cfg = logged.Arguments()[0];
  // The second pass works on what the first one left, which gives the log a run with changes and
  // then one without.
  for (int night = 0; night < 2; ++night) {
    ProgramOutput with_log = RunWith(logged, {"--log", log});
    ProgramOutput without = plain.Run();
    EXPECT_EQ(0, with_log.exit_code) << with_log.err;
    EXPECT_EQ(without.err, with_log.err);
    EXPECT_EQ("", with_log.out);
  }
  // The archives hold the master list's time, which may differ by a
  // second between the two boards.
  BoardTree logged_tree = ReadBoardTree(logged.root());
  BoardTree plain_tree = ReadBoardTree(plain.root());
  // The log lies inside the board's root and exists on this side only.
  logged_tree.erase("run.log");
  logged_tree.erase("FILES/MASTER/ALLFILES.ZIP");
  // The count proves that the plain run made an archive under this very name, so leaving it out of
  // the comparison is not an empty step.
  ASSERT_EQ(1u, plain_tree.erase("FILES/MASTER/ALLFILES.ZIP"));
  EXPECT_EQ("", TreeDifferences(plain_tree, logged_tree));

  std::vector<std::vector<std::string>> runs = RunsIn(ReadText(log));
  ASSERT_EQ(2u, runs.size());
  // The dots of the path are escaped to match only themselves: "a.b" becomes "a\.b". regex_match
  // must cover the entire line, so nothing may follow the path.
  const std::regex first_line(
      "vantrel run \\d{4}-\\d\\d-\\d\\d "
      "\\d\\d:\\d\\d:\\d\\d " +
      std::regex_replace(cfg, std::regex("[.]"), "\\."));
  for (const std::vector<std::string>& run : runs) {
    EXPECT_TRUE(std::regex_match(run.front(), first_line)) << run.front();
    EXPECT_EQ("exit code 0", run.back());
    EXPECT_TRUE(
        Holds(run, "area 2 Sysop's Picks: C:\\FILES\\PICKS\\SFFILES.BBS"));
  }
  // The first night drops the entries of missing files, whole, with the
  // line that continues one; the second finds nothing more to drop.
  const std::string dropped =
      "  dropped: file missing: OLDGAME.ZIP    12,345  06-30-94  A game whose "
      "file has gone from the disk";
  EXPECT_TRUE(Holds(runs[0], dropped));
  // ☻ is the CP437 picture of byte 02.
  EXPECT_TRUE(Holds(runs[0],
                    "  dropped: continuation of a dropped entry: ☻It had a "
                    "second description line, which goes with it"));
  EXPECT_TRUE(Holds(runs[0], "  size: NODELIST.096 512,000 -> 498,277"));
  EXPECT_TRUE(Holds(runs[0],
                    "  removed: not an entry line:                          "
                    "         Game"));
  EXPECT_FALSE(Holds(runs[1], dropped));
  // The same listing at the same 810 bytes is "written" by the first run and "unchanged" in the
  // second.
  EXPECT_TRUE(Holds(runs[1], "unchanged: C:\\SF\\TEXT\\MGlst0.BBS, 810 bytes"));
  EXPECT_TRUE(Holds(runs[0], "written: C:\\SF\\TEXT\\MGlst0.BBS, 810 bytes"));
}

TEST(ChangeLogTest, ALogThatCannotBeOpenedEndsTheRunBeforeTheBoard) {
  BuiltBoard board(SampleBoardDescription());
  ASSERT_TRUE(board.built()) << board.error();
  // One snapshot serves both cases, since neither may change the tree.
  const BoardTree before = ReadBoardTree(board.root());
  struct Case {
    std::string log, cause;
  } cases[] = {
      {board.root() + "/no/such/dir/run.log", "No such file or directory"},
      {board.root() + "/FILES", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    // This is the one-word form of the option; the other tests here pass the file as a separate
    // word.
    ProgramOutput run = RunWith(board, {"--log=" + c.log});
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ("vantrel: the log " + c.log +
                  " cannot be opened for appending: " + c.cause + "\n",
              run.err);
    EXPECT_EQ("", TreeDifferences(before, ReadBoardTree(board.root())));
  }
}

TEST(ChangeLogTest, ARunThatFindsTheBoardBusyLogsItsFirstLineAnd75) {
  BuiltBoard board(SampleBoardDescription());
  ASSERT_TRUE(board.built()) << board.error();
  const std::string log = board.root() + "/run.log";
  // flock belongs to the open directory, so the program's own open of it conflicts with this one.
  // O_CLOEXEC keeps the descriptor out of the child, and it must stay open here until the run is
  // over, because closing it drops the lock.
  int fd = ::open(board.Host("C:\\SF\\").c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // LOCK_NB makes the test fail at once instead of hanging if the lock is already held.
  ASSERT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
  ProgramOutput run = RunWith(board, {"--log", log});
  ::close(fd);
  EXPECT_EQ(75, run.exit_code);
  std::vector<std::vector<std::string>> runs = RunsIn(ReadText(log));
  ASSERT_EQ(1u, runs.size());
  // Two lines, the run line and the exit code, mean that nothing was recorded in between. The
  // ASSERT also guards the index below.
  ASSERT_EQ(2u, runs[0].size()) << ReadText(log);
  EXPECT_EQ("exit code 75", runs[0][1]);
}

}  // namespace
}  // namespace vantrel
