// The real binary and the lock on the board's Spitfire directory: one run
// at a time on a board, the others leaving it alone with exit code 75.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

const char kMasterDir[] = "C:\\FILES\\MASTER\\";

// The sample board with one more area of a long listing, so that a run
// lasts long enough for others started with it to meet it.
BoardDescription LongerSampleBoard() {
  BoardDescription board = SampleBoard();
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i)
    lines.push_back(Entry("F" + std::to_string(i) + ".ZIP", "1,000",
                          "03-01-96  Entry " + std::to_string(i)));
  board.areas.push_back(Area("Long Area", "C:\\FILES\\LONG\\", lines));
  return board;
}

std::string WithoutClosingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

size_t LinesBeginningWith(const std::string& text, const std::string& start) {
  size_t count = 0;
  for (const std::string& line : TextLines(text))
    if (line.rfind(start, 0) == 0) ++count;
  return count;
}

// While another process holds the lock the run writes nothing, says who
// is in the way, and ends at once with 75.
TEST(BoardLockTest, RunMeetingAHeldLockLeavesEveryFileAsItWas) {
  BuiltBoard board(SampleBoard());
  ASSERT_TRUE(board.built()) << board.error();
  const std::string spitfire = board.Host("C:\\SF\\");
  const BoardTree before = ReadBoardTree(board.root());

  int fd = ::open(spitfire.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
  ProgramOutput run = board.Run();
  ::close(fd);

  EXPECT_EQ(75, run.exit_code);
  EXPECT_EQ("another Vantrel run is working on this board: " +
                WithoutClosingSlash(spitfire) + "\n",
            run.err);
  EXPECT_EQ("", TreeDifferences(before, ReadBoardTree(board.root())));

  // Let go of, the board is worked on as ever.
  ProgramOutput next = board.Run();
  EXPECT_EQ(0, next.exit_code) << next.err;
}

// Runs started together: each does the whole run or leaves the board to
// the one that holds it; the master-list area's listing holds each of its
// two entries once, and nothing but the board's own files is left there.
TEST(BoardLockTest, RunsStartedTogetherTakeTurnsOrStepAside) {
  const BoardDescription description = LongerSampleBoard();
  // What one run alone leaves in the master-list area.
  BuiltBoard alone(description);
  ASSERT_TRUE(alone.built()) << alone.error();
  const ProgramOutput single = alone.Run();
  ASSERT_EQ(0, single.exit_code) << single.err;
  const std::vector<std::string> expected_names =
      NamesIn(alone.Host(kMasterDir));

  BuiltBoard board(description);
  ASSERT_TRUE(board.built()) << board.error();
  const std::string busy_line =
      "another Vantrel run is working on this board: " +
      WithoutClosingSlash(board.Host("C:\\SF\\")) + "\n";
  int stepped_aside = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<RunningProgram>> runs;
    RunOptions options;
    options.working_dir = board.root();
    for (int i = 0; i < 6; ++i)
      runs.push_back(std::make_unique<RunningProgram>(
          VANTREL_BINARY, board.Arguments(), board.Environment(), options));
    for (auto& running : runs) {
      ProgramOutput run = running->Wait();
      if (run.exit_code == 75) {
        ++stepped_aside;
        EXPECT_EQ(busy_line, run.err);
      } else {
        EXPECT_EQ(0, run.exit_code) << run.err;
        EXPECT_EQ(single.err, run.err);
      }
    }
    const std::string listing =
        board.Read(std::string(kMasterDir) + "SFFILES.BBS");
    EXPECT_EQ(1u, LinesBeginningWith(listing, "ALLFILES.TXT ")) << listing;
    EXPECT_EQ(1u, LinesBeginningWith(listing, "ALLFILES.ZIP ")) << listing;
    EXPECT_EQ(expected_names, NamesIn(board.Host(kMasterDir)));
  }
  // Not asserted (it depends on the machine's speed), only shown.
  std::cout << "runs that stepped aside: " << stepped_aside << " of 18\n";
}

}  // namespace
}  // namespace vantrel
