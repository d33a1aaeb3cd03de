/*
 * Replaces host files in one step and offers helpers for the directories around them. Bytes given
 * to Write gather in buffer_; FlushBuffer either matches them against the old file or sends them
 * on to fd_, and StartTemporary leads from the first state to the second. Between calls at most
 * one of old_fd_ and fd_ is open. error_ keeps a failure until the next open, so a caller may go
 * on writing and look only at what Commit returns.
 */
#include "files/host_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "files/host_output_path.h"
#include "files/host_sync.h"
#include "files/real_files.h"

namespace vantrel {

namespace {

constexpr size_t kBufferSize = 64 << 10;

// What stands between a file's name and the random part of its temporary
// name.
constexpr std::string_view kTemporaryMark = ".vantrel-new-";

std::string UnforeseeableName() {
  static std::random_device source;
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name;
  for (int i = 0; i < 12; ++i) name.push_back(kDigits[source() % 36]);
  return name;
}

}  // namespace

std::string HostErrorText(int error) {
  if (error == kNotRegularFile) return "not a regular file";
  if (error == kOthersLink) return "a link another account owns";
  return std::strerror(error);
}

HostReplacement::~HostReplacement() { Abandon(); }

int HostReplacement::Open(const std::string& path, bool keep_unchanged) {
  Abandon();
  path_ = path;
  error_ = 0;
  same_ = 0;
  written_ = written_back_ = 0;
  to_standard_output_ = false;
  // A link, a pipe or a device at the name is never replaced, nor waited
  // on.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return error_ = kNotRegularFile;
  if (keep_unchanged) {
    old_fd_.reset(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // O_NOFOLLOW turns a link that appeared after the lstat into ELOOP. A missing or unreadable
    // file falls through to StartTemporary.
    if (!old_fd_.valid() && errno == ELOOP) return error_ = kNotRegularFile;
    if (old_fd_.valid() &&
        (::fstat(old_fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
      old_fd_.reset();
      return error_ = kNotRegularFile;
    }
    if (old_fd_.valid()) return 0;
  }
  return StartTemporary();
}

int HostReplacement::OpenStandardOutput() {
  Abandon();
  path_ = "standard output";
  error_ = 0;
  to_standard_output_ = true;
  // A copy numbered 3 or higher: closing fd_ leaves the process's own standard output open, and a
  // closed 0, 1 or 2 is not filled.
  fd_.reset(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  if (!fd_.valid()) error_ = errno;
  return error_;
}

int HostReplacement::StartTemporary() {
  // A name nobody can foresee, made exclusively: nothing another account
  // put beside the file is ever opened or written into.
  for (int tries = 0; tries < 100; ++tries) {
    temp_path_ = path_ + std::string(kTemporaryMark) + UnforeseeableName();
    fd_.reset(::open(
        temp_path_.c_str(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
        0644));
    if (fd_.valid() || errno != EEXIST) break;
  }
  if (!fd_.valid()) {
    error_ = errno;
    // Cleared so that Abandon does not unlink a name this object never made.
    temp_path_.clear();
  }
  if (old_fd_.valid()) {
    // The shared beginning, from the old file.
    std::string block;
    for (int64_t done = 0; error_ == 0 && done < same_;) {
      block.resize(static_cast<size_t>(
          std::min<int64_t>(same_ - done, static_cast<int64_t>(kBufferSize))));
      ssize_t n = ::pread(old_fd_.get(), block.data(), block.size(), done);
      if (n <= 0) {
        // End of file here means the old file shrank after it was compared; no errno tells that,
        // hence EIO.
        error_ = n < 0 ? errno : EIO;
        break;
      }
      error_ = WriteAll(fd_.get(),
                        std::string_view(block.data(), static_cast<size_t>(n)));
      done += n;
    }
    old_fd_.reset();
    // The copied beginning counts as written while written_back_ stays 0, so the first write-back
    // covers it too.
    written_ = same_;
  }
  return error_;
}

// Matches are counted by whole buffers. If the first 65536 bytes match and the next buffer differs
// at its tenth byte, same_ stays 65536, StartTemporary copies that much, and the whole second
// buffer is written after it.
int HostReplacement::FlushBuffer() {
  if (error_ == 0 && old_fd_.valid()) {
    compare_.resize(buffer_.size());
    size_t got = 0;
    while (got < compare_.size()) {
      ssize_t n =
          ::pread(old_fd_.get(), compare_.data() + got, compare_.size() - got,
                  same_ + static_cast<int64_t>(got));
      // An old file that ends early or cannot be read counts as a difference, not as an error.
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got == buffer_.size() &&
        std::memcmp(compare_.data(), buffer_.data(), got) == 0) {
      same_ += static_cast<int64_t>(got);
      buffer_.clear();
      return 0;
    }
    StartTemporary();
  }
  if (error_ == 0 && fd_.valid()) {
    error_ = WriteAll(fd_.get(), buffer_);
    written_ += static_cast<int64_t>(buffer_.size());
    // Only started: Commit waits for all of it.
    if (error_ == 0 && write_back_every_ > 0 && !to_standard_output_ &&
        written_ - written_back_ >= write_back_every_) {
      (void)::sync_file_range(fd_.get(), written_back_,
                              written_ - written_back_, SYNC_FILE_RANGE_WRITE);
      // With a step of 1048576 and buffers of 65536, every sixteenth flush gets here.
      written_back_ = written_;
    }
  }
  buffer_.clear();
  return error_;
}

int HostReplacement::Write(std::string_view bytes) {
  if (error_ != 0 || !is_open()) return error_ != 0 ? error_ : EBADF;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) FlushBuffer();
  return error_;
}

int HostReplacement::Commit() {
  if (!is_open()) return error_ != 0 ? error_ : EBADF;
  FlushBuffer();
  if (error_ == 0 && old_fd_.valid()) {
    // Every byte matched: unchanged unless the old file is longer.
    struct stat st;
    // Say the old file has 10000 bytes and the new content is its first 8000: same_ is 8000, the
    // sizes differ, and StartTemporary copies those 8000 into the file to be renamed.
    if (::fstat(old_fd_.get(), &st) == 0 && st.st_size == same_) {
      old_fd_.reset();
      return 0;
    }
    StartTemporary();
  }
  if (!fd_.valid()) return error_ != 0 ? error_ : EBADF;
  // On the disk before it takes the name, and the name after it: a power
  // cut leaves the old file or the whole new one.
  if (error_ == 0 && ::fdatasync(fd_.get()) != 0) error_ = errno;
  if (const int err = fd_.Close(); err != 0 && error_ == 0) error_ = err;
  if (to_standard_output_) return error_;
  if (error_ == 0 && ::rename(temp_path_.c_str(), path_.c_str()) != 0)
    error_ = errno;
  if (error_ != 0) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  // The new content already has the name, so an error from this step does not mean the old file is
  // still there.
  if (error_ == 0) error_ = SyncDirectoryOf(path_);
  return error_;
}

// Both opens begin with this, so one object can serve several files in turn. error_ is left as it
// is.
void HostReplacement::Abandon() {
  fd_.reset();
  old_fd_.reset();
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  buffer_.clear();
}

// Without keep_unchanged, Open makes the temporary file at once; the destructor of probe unlinks
// it after the result is taken.
int ProbeHostDirectory(const std::string& dir) {
  HostReplacement probe;
  return probe.Open(dir + "/" + kHostDirectoryProbe);
}

int MakeHostDirectories(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  // Searching from the last character but one skips a trailing slash: for "/a/b/c/" it finds
  // position 4, and the parent is "/a/b".
  size_t slash = dir.find_last_of('/', dir.size() > 1 ? dir.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0) {
    if (int err = MakeHostDirectories(dir.substr(0, slash))) return err;
  }
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  return 0;
}

std::vector<std::string> HostDirectoryNames(const std::string& dir,
                                            int* error) {
  std::vector<std::string> names;
  *error = 0;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    *error = errno;
    return names;
  }
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

int RemoveHostFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
  return 0;
}

int RemoveHostPlainFile(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISREG(st.st_mode)) return EPERM;
  return RemoveHostFile(path);
}

void RemoveHostLeftovers(const std::string& dir,
                         const std::function<bool(const std::string&)>& ours) {
  int err = 0;
  for (const std::string& name : HostDirectoryNames(dir, &err)) {
    // NAME.vantrel-new-RANDOM, or NAME.vantrel-new as older runs named it.
    const std::string_view mark =
        kTemporaryMark.substr(0, kTemporaryMark.size() - 1);
    // The random part holds no dot, so the last mark is the one StartTemporary added, even if NAME
    // contains it too. "index.html.vantrel-new-k3x9" gives 10, and `ours` is asked about
    // "index.html".
    size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0) continue;
    const std::string_view rest = std::string_view(name).substr(at);
    if (rest != mark && rest.substr(0, kTemporaryMark.size()) != kTemporaryMark)
      continue;
    if (ours(name.substr(0, at))) RemoveHostPlainFile(dir + "/" + name);
  }
}

bool HostPathIsWithin(const std::string& path, const std::string& dir) {
  return ResolvedPathIsWithin(KernelResolvedPath(path),
                              KernelResolvedPath(dir));
}

// Compares text only, so neither path may end in a slash, "/" apart. The test of the next
// character keeps "/srv/board2" out of "/srv/board": p[10] is '2', not a slash.
bool ResolvedPathIsWithin(const std::string& p, const std::string& d) {
  if (d == "/") return true;
  return p == d || (p.size() > d.size() && p.compare(0, d.size(), d) == 0 &&
                    p[d.size()] == '/');
}

}  // namespace vantrel
