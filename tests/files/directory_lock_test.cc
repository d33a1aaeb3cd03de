#include "files/directory_lock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "fixtures/program_run.h"

namespace vantrel {
namespace {

using State = DirectoryLock::State;

// flock locks belong to an open file, so a second lock from this process
// meets the first as another run's would.
TEST(DirectoryLockTest, OneHolderAtATimeUntilItLetsGo) {
  ScratchDirectory scratch;
  const std::string dir = scratch.path() + "/board/";
  ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
  {
    DirectoryLock first = LockHostDirectory(dir);
    ASSERT_EQ(State::kHeld, first.state) << first.reason;
    EXPECT_EQ(scratch.path() + "/board", first.host_dir);
    DirectoryLock second = LockHostDirectory(scratch.path() + "/board");
    EXPECT_EQ(State::kBusy, second.state);
    EXPECT_EQ(nullptr, second.hold);
  }
  EXPECT_EQ(State::kHeld, LockHostDirectory(dir).state);

  std::ofstream(scratch.path() + "/file") << "x";
  EXPECT_EQ(State::kNoDirectory,
            LockHostDirectory(scratch.path() + "/file").state);
  EXPECT_EQ(State::kNoDirectory,
            LockHostDirectory(scratch.path() + "/none/").state);
}

}  // namespace
}  // namespace vantrel
