#include "support/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// One owner closes the descriptor once, whichever way it goes: destroyed,
// reset, closed, or moved on; a released one is the caller's, and a
// negative value (AT_FDCWD) is never closed.
TEST(UniqueFdTest, ClosesWhatItOwnsOnce) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    UniqueFd fd(raw);
    EXPECT_TRUE(fd.valid());
    UniqueFd moved(std::move(fd));
    EXPECT_FALSE(fd.valid());  // a moved-from owner holds nothing
    EXPECT_EQ(raw, moved.get());
    UniqueFd assigned;
    assigned = std::move(moved);
    EXPECT_EQ(raw, assigned.get());
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  UniqueFd closed(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  raw = closed.get();
  EXPECT_EQ(0, closed.Close());
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_EQ(0, closed.Close());  // once only
  EXPECT_EQ(-1, closed.get());

  UniqueFd released(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  raw = released.release();
  EXPECT_FALSE(released.valid());
  EXPECT_TRUE(IsOpen(raw));
  released.reset(raw);
  released.reset();
  EXPECT_FALSE(IsOpen(raw));

  UniqueFd cwd(AT_FDCWD);
  EXPECT_FALSE(cwd.valid());
  EXPECT_EQ(AT_FDCWD, cwd.get());
  EXPECT_EQ(0, cwd.Close());
}

}  // namespace
}  // namespace vantrel
