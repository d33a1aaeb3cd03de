#include "files/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <streambuf>
#include <utility>

#include "files/host_output.h"
#include "files/host_output_path.h"
#include "files/real_files.h"
#include "support/unique_fd.h"

namespace vantrel {

// What waits is written at each flush (the change record flushes at the
// end of every area's block) and whenever 64 KB wait.
class LogFile::Buffer : public std::streambuf {
 public:
  static constexpr size_t kFlushSize = 64 << 10;

  UniqueFd fd;
  // The log's directory, opened with the rights the log was opened with,
  // so that its name can be made durable after the run gave them up.
  UniqueFd dir;
  std::function<void(const std::string&)> told;
  bool failed = false;

  // Writes what waits; a failure is told once and ends the writing.
  void Flush() {
    if (!fd.valid() || failed) {
      pending_.clear();
      return;
    }
    if (pending_.empty()) return;
    const int error = WriteAll(fd.get(), pending_);
    pending_.clear();
    if (error != 0) {
      failed = true;
      if (told) told(HostErrorText(error));
    }
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
    pending_ += traits_type::to_char_type(c);
    if (pending_.size() >= kFlushSize) Flush();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.size() >= kFlushSize) Flush();
    return n;
  }
  int sync() override {
    Flush();
    return 0;
  }

 private:
  std::string pending_;
};

LogFile::LogFile()
    : buffer_(std::make_unique<Buffer>()),
      stream_(std::make_unique<std::ostream>(buffer_.get())) {}

LogFile::~LogFile() { buffer_->Flush(); }

LogFile::Outcome LogFile::Open(const std::string& path, std::string* cause) {
  HostOutputPlace place = LocateHostFile(path);
  UniqueFd fd;
  // Read and write, to see how the log ends; write only, for a log its
  // account may not read.
  for (int access : {O_RDWR, O_WRONLY}) {
    if (place.error != 0) break;
    fd.reset(::openat(place.dir.get(), place.name.c_str(),
                      access | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK |
                          O_CLOEXEC | O_NOCTTY,
                      0666));
    if (fd.valid() || errno != EACCES) break;
  }
  int error = place.error != 0 ? place.error : fd.valid() ? 0 : errno;
  if (error == ELOOP) error = kNotRegularFile;
  struct stat st;
  if (error == 0 && ::fstat(fd.get(), &st) != 0) error = errno;
  if (error == 0 && !S_ISREG(st.st_mode)) error = kNotRegularFile;
  if (error != 0) {
    *cause = HostErrorText(error);
    return Outcome::kFailed;
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Outcome::kBusy;
    *cause = HostErrorText(errno);
    return Outcome::kFailed;
  }
  char last = '\n';
  if (st.st_size > 0 && ::pread(fd.get(), &last, 1, st.st_size - 1) != 1)
    last = '\n';
  buffer_->fd = std::move(fd);
  buffer_->dir.reset(
      ::openat(place.dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (last != '\n') *stream_ << '\n';
  return Outcome::kOpen;
}

int LogFile::Sync() {
  buffer_->Flush();
  if (!buffer_->fd.valid() || buffer_->failed) return 0;
  // What cannot be synced (EINVAL) keeps nothing to wait for.
  while (::fdatasync(buffer_->fd.get()) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL) return errno;
    break;
  }
  if (!buffer_->dir.valid()) return 0;
  while (::fsync(buffer_->dir.get()) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL) return errno;
    break;
  }
  return 0;
}

void LogFile::MarkFailed() { buffer_->failed = true; }

bool LogFile::is_open() const { return buffer_->fd.valid(); }

std::ostream& LogFile::stream() { return *stream_; }

void LogFile::OnWriteFailure(std::function<void(const std::string&)> told) {
  buffer_->told = std::move(told);
}

bool LogFile::failed() const { return buffer_->failed; }

std::string LocalTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace vantrel
