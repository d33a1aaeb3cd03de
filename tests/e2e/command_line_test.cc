// The real binary and the command line's usage errors: one line on
// standard error, exit code 64, nothing read or written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"

namespace vantrel {
namespace {

// Runs the built program once for each row of a table of faulty command lines, all against one
// sample board. Each row pairs the words passed with a piece of the message they must bring. The
// board's tree is read once before the loop and never restored between rows, so a change made by
// one run would show in the rows after it too.
TEST(UsageErrorTest, EndWithOneLineAndCode64LeavingTheBoardAlone) {
  BoardDescription description;
  std::string error;
  ASSERT_TRUE(ReadSampleBoard(&description, &error)) << error;
  BuiltBoard board(description);
  ASSERT_TRUE(board.built()) << board.error();
  const std::string cfg = board.Arguments()[0];
  const BoardTree before = ReadBoardTree(board.root());
  struct Case {
    std::vector<std::string> words;
    // Sought as a substring, so "option --log needs a file" would also match the longer message
    // for "-"; only that row's full text tells the two apart.
    std::string fault;
  } cases[] = {
      {{cfg, "--dry-run"}, "option --dry-run after CONFIG"},
      {{cfg, "UPDATEFROMCDROM", "--log=x"}, "option --log=x after CONFIG"},
      {{"--frobnicate", cfg}, "unknown option --frobnicate"},
      {{"--"}, "unknown option --"},
      {{"--dry-run", "--dry-run", cfg}, "option --dry-run given twice"},
      {{"--report", "--report=json", cfg}, "option --report given twice"},
      {{"--log", "a", "--log", "b", cfg}, "option --log given twice"},
      {{"--log"}, "option --log needs a file"},
      {{"--log="}, "option --log needs a file"},
      {{"--log", "--dry-run", cfg}, "option --log needs a file"},
      {{"--report=xml", cfg}, "option --report takes only =json"},
      {{"--dry-run=yes", cfg}, "option --dry-run takes no value"},
      {{"--diff", cfg}, "--diff goes only with --dry-run"},
      {{"--diff", "--report", cfg}, "--diff goes only with --dry-run"},
      {{"--log", "x.log", "--dry-run", cfg},
       "--log does not go with --dry-run"},
      {{"--report", "--log=x.log", cfg}, "--log does not go with --report"},
      {{"--dry-run", "--report", cfg}, "--dry-run does not go with --report"},
      {{"--report", cfg, "UPDATEFROMCDROM"},
       "UPDATEFROMCDROM does not go with --report"},
      {{"--version", "--help"}, "--version goes alone"},
      {{"--help", "--version"}, "--help goes alone"},
      {{"--help", cfg}, "--help goes alone"},
      {{"--help=x"}, "option --help takes no value"},
      {{"--log", "-", cfg}, "option --log needs a file, not standard output"},
  };
  for (const Case& c : cases) {
    // The checks below don't stop the loop, so the trace names the row that failed.
    SCOPED_TRACE(Joined(c.words));
    ProgramOutput run =
        RunProgram(VANTREL_BINARY, c.words, board.Environment(), board.root());
    EXPECT_EQ(64, run.exit_code);
    // Holds for the --help and --version rows too: with another word beside them they print no
    // help or version text.
    EXPECT_EQ("", run.out);
    EXPECT_EQ(0u, run.err.find("vantrel: "));
    EXPECT_NE(std::string::npos, run.err.find(c.fault)) << run.err;
    // Only the start of the usage text is compared, so options listed after --join can change
    // freely.
    EXPECT_NE(
        std::string::npos,
        run.err.find("; usage: vantrel [--log FILE] [--add-new] [--join"));
    // With one newline in all, the fault and the usage must share a line.
    EXPECT_EQ(1u, Occurrences(run.err, "\n")) << run.err;
    EXPECT_TRUE(SameTree(before, ReadBoardTree(board.root())));
  }
}

}  // namespace
}  // namespace vantrel
