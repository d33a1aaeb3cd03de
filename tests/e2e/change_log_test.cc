// The real binary with --log: the change record appended to the log, run
// after run, and the board left exactly as a run without it leaves it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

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
  BuiltBoard logged(SampleBoard());
  BuiltBoard plain(SampleBoard());
  ASSERT_TRUE(logged.built() && plain.built());
  const std::string log = logged.root() + "/run.log";
  const std::string cfg = logged.Arguments()[0];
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
  logged_tree.erase("run.log");
  logged_tree.erase("FILES/MASTER/ALLFILES.ZIP");
  ASSERT_EQ(1u, plain_tree.erase("FILES/MASTER/ALLFILES.ZIP"));
  EXPECT_EQ("", TreeDifferences(plain_tree, logged_tree));

  std::vector<std::vector<std::string>> runs = RunsIn(ReadWholeFile(log));
  ASSERT_EQ(2u, runs.size());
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
  EXPECT_TRUE(Holds(runs[0],
                    "  dropped: continuation of a dropped entry: ☻It had a "
                    "second description line, which goes with it"));
  EXPECT_TRUE(Holds(runs[0], "  size: NODELIST.096 512,000 -> 498,277"));
  EXPECT_TRUE(Holds(runs[0],
                    "  removed: not an entry line:                          "
                    "         Game"));
  EXPECT_FALSE(Holds(runs[1], dropped));
  EXPECT_TRUE(Holds(runs[1], "unchanged: C:\\SF\\TEXT\\MGlst0.BBS, 810 bytes"));
  EXPECT_TRUE(Holds(runs[0], "written: C:\\SF\\TEXT\\MGlst0.BBS, 810 bytes"));
}

TEST(ChangeLogTest, ALogThatCannotBeOpenedEndsTheRunBeforeTheBoard) {
  BuiltBoard board(SampleBoard());
  ASSERT_TRUE(board.built()) << board.error();
  const BoardTree before = ReadBoardTree(board.root());
  struct Case {
    std::string log, cause;
  } cases[] = {
      {board.root() + "/no/such/dir/run.log", "No such file or directory"},
      {board.root() + "/FILES", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    ProgramOutput run = RunWith(board, {"--log=" + c.log});
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ("vantrel: the log " + c.log +
                  " cannot be opened for appending: " + c.cause + "\n",
              run.err);
    EXPECT_EQ("", TreeDifferences(before, ReadBoardTree(board.root())));
  }
}

// A run that finds the board or the log held by another run ends with 75,
// says so in one line, and leaves the log exactly as it was; so does one
// that comes while a logged run works (here its archiver).
TEST(ChangeLogTest, ABusyRunWritesNothingToTheLog) {
  BuiltBoard board(SampleBoard());
  ASSERT_TRUE(board.built()) << board.error();
  const std::string log = board.root() + "/run.log";
  const std::string earlier = "an earlier run's record\n";
  struct Case {
    std::string held, said;
  } cases[] = {
      {board.Host("C:\\SF\\"), "another Vantrel run is working on this board"},
      {log, "another Vantrel run is writing to the log " + log},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    std::ofstream(log, std::ios::binary) << earlier;
    int fd = ::open(c.held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
    ProgramOutput run = RunWith(board, {"--log", log});
    ::close(fd);
    EXPECT_EQ(75, run.exit_code);
    EXPECT_NE(std::string::npos, run.err.find(c.said)) << run.err;
    EXPECT_EQ(1u, Occurrences(run.err, "\n")) << run.err;
    EXPECT_EQ(earlier, ReadWholeFile(log));
  }

  // A logged run held up in its archiver, and a second run meanwhile.
  std::remove(log.c_str());
  const std::string started = board.root() + "/archiver-started";
  const std::string pkzip = board.root() + "/PKZIP.EXE";
  std::ofstream(pkzip) << "#!/bin/sh\n: > " << started << "\nsleep 2\n";
  ::chmod(pkzip.c_str(), 0755);
  std::vector<std::string> words = {"--log", log};
  for (const std::string& word : board.Arguments()) words.push_back(word);
  RunOptions options;
  options.working_dir = board.root();
  options.time_limit_seconds = 60;
  RunningProgram first(VANTREL_BINARY, words, board.Environment(), options);
  ASSERT_TRUE(first.started());
  for (int i = 0; i < 500 && ::access(started.c_str(), F_OK) != 0; ++i)
    ::usleep(20000);
  ASSERT_EQ(0, ::access(started.c_str(), F_OK));
  ProgramOutput second = RunWith(board, {"--log", log});
  EXPECT_EQ(75, second.exit_code) << second.err;
  first.Wait();
  std::vector<std::vector<std::string>> runs = RunsIn(ReadWholeFile(log));
  ASSERT_EQ(1u, runs.size()) << ReadWholeFile(log);
  EXPECT_EQ(0u, runs[0].back().find("exit code ")) << runs[0].back();
}

// A record begins on a line of its own, also after a log cut mid-line,
// and its first line shows CONFIG as text: a control byte escaped.
TEST(ChangeLogTest, TheRecordBeginsOnItsOwnLineAndShowsConfigAsText) {
  BuiltBoard board(SampleBoard());
  ASSERT_TRUE(board.built()) << board.error();
  const std::string log = board.root() + "/run.log";
  std::ofstream(log, std::ios::binary) << "a line cut short";
  const std::string config = board.root() + "/V\x1b[2J\xC3\xA9.CFG";
  std::ofstream(config, std::ios::binary)
      << ReadWholeFile(board.Host("C:\\VANTREL.CFG"));
  ProgramOutput run = RunProgram(VANTREL_BINARY, {"--log", log, config},
                                 board.Environment(), board.root());
  EXPECT_EQ(0, run.exit_code) << run.err;
  const std::string text = ReadWholeFile(log);
  EXPECT_EQ(0u, text.find("a line cut short\nvantrel run ")) << text;
  const std::string first = text.substr(0, text.find('\n', 17));
  EXPECT_EQ(first.size() - 15, first.find("/V\\x1B[2J\xC3\xA9.CFG")) << first;
}

// A log on a full disk: the failed write is one line when it happens, the
// run goes on to the end, and it ends with 101.
TEST(ChangeLogTest, AFailedLogWriteIsAFailedWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
  BuiltBoard board(SampleBoard());
  BuiltBoard plain(SampleBoard());
  ASSERT_TRUE(board.built() && plain.built());
  ScratchDirectory out;
  SmallFileSystem small(out.path() + "/small", "64k");
  if (!small.mounted()) GTEST_SKIP() << "no tmpfs";
  // Filled to the last page but one: the record's first lines fit.
  {
    std::ofstream filler(out.path() + "/small/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler << block && filler.flush()) {
    }
  }
  ASSERT_EQ(0, ::truncate((out.path() + "/small/filler").c_str(),
                          static_cast<off_t>(
                              fs::file_size(out.path() + "/small/filler")) -
                              4096));
  const std::string log = out.path() + "/small/run.log";
  ProgramOutput run = RunWith(board, {"--log", log});
  EXPECT_EQ(101, run.exit_code);
  EXPECT_EQ(1u, Occurrences(run.err, "vantrel: cannot write the log " + log +
                                         ": No space left on device\n"))
      << run.err;
  EXPECT_EQ(0u, ReadWholeFile(log).find("vantrel run "));
  // The run went on to the end, as one without the log.
  plain.Run();
  EXPECT_EQ(plain.Read("C:\\FILES\\MASTER\\SFFILES.BBS"),
            board.Read("C:\\FILES\\MASTER\\SFFILES.BBS"));
}

}  // namespace
}  // namespace vantrel
