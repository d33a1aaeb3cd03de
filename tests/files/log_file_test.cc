/*
 * Checks when text streamed to a log reaches its file, and what opening the log reports when the
 * file is locked or is not a regular file. The file is read back while the log is still open, so
 * closing plays no part in the results.
 */
#include "files/log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fixtures/program_run.h"

namespace vantrel {
namespace {

TEST(LogFileTest, AppendsAtEachFlushOnALineOfItsOwn) {
  ScratchDirectory dir;
  const std::string path = dir.path() + "/run.log";
  // The old text lacks a final newline; the log must supply one so that its first line does not
  // run on from it.
  std::ofstream(path, std::ios::binary) << "cut short";
  LogFile log;
  std::string cause;
  ASSERT_EQ(LogFile::Outcome::kOpen, log.Open(path, &cause)) << cause;
  log.stream() << "first line\n" << std::flush;
  // Written at the flush, not when the log is closed.
  EXPECT_EQ("cut short\nfirst line\n", ReadWholeFile(path));
  log.stream() << "half";
  EXPECT_EQ("cut short\nfirst line\n", ReadWholeFile(path));
  // A long block goes out before its flush.
  const std::string block(100 << 10, 'x');
  // The 102400 bytes push out the held "half" too, and in order, with no flush asked for.
  log.stream() << block;
  EXPECT_EQ("cut short\nfirst line\nhalf" + block, ReadWholeFile(path));
  EXPECT_FALSE(log.failed());
}

TEST(LogFileTest, ALockedLogIsBusyAndNotAFileIsRefused) {
  ScratchDirectory dir;
  const std::string path = dir.path() + "/run.log";
  std::ofstream(path) << "";
  // An flock belongs to the open file description, so this second opening conflicts with the log's
  // own even within one process.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, ::flock(fd, LOCK_EX));
  std::string cause;
  LogFile busy;
  EXPECT_EQ(LogFile::Outcome::kBusy, busy.Open(path, &cause));
  ::close(fd);
  ASSERT_EQ(0, ::mkfifo((dir.path() + "/fifo").c_str(), 0600));
  LogFile fifo;
  EXPECT_EQ(LogFile::Outcome::kFailed, fifo.Open(dir.path() + "/fifo", &cause));
  EXPECT_EQ("not a regular file", cause);
  // Nothing written before Open reaches a file.
  LogFile unopened;
  unopened.stream() << "dropped\n";
  EXPECT_FALSE(unopened.is_open());
}

}  // namespace
}  // namespace vantrel
