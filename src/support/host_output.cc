/*
 * Replaces host files whole and answers questions about host paths. A HostReplacement can hold the
 * old file open and compare the waiting bytes with it; same_ counts how many have matched. At the
 * first difference the matched beginning is copied to a temporary file and the rest is written
 * after it, while Commit leaves a file that matches completely untouched. The first failure stays
 * in error_ and stops further writing until the next Open.
 */
#include "support/host_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "support/host_sync.h"
#include "support/real_files.h"

namespace vantrel {

namespace {

// The amount Write gathers before a flush, and the largest block copied from the old file at a
// time.
constexpr size_t kBufferSize = 64 << 10;

// The path made absolute and resolved as far as it exists; the part that
// does not exist yet is appended as written, "." and ".." taken away.
std::string ResolvedPath(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr)
      absolute = std::string(cwd) + "/" + absolute;
  }
  // Split into components, then resolve the longest existing prefix.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= absolute.size()) {
    size_t slash = absolute.find('/', start);
    if (slash == std::string::npos) slash = absolute.size();
    std::string part = absolute.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  size_t existing = parts.size();
  std::string resolved;
  // realpath fails on a path that does not exist, so ever shorter prefixes are tried. If /a/b
  // links to /c and /a/b/new is missing, /a/b resolves and the result is /c/new.
  for (; existing > 0; --existing) {
    std::string prefix;
    for (size_t i = 0; i < existing; ++i) prefix += "/" + parts[i];
    char real[PATH_MAX];
    if (::realpath(prefix.c_str(), real) != nullptr) {
      resolved = real;
      break;
    }
  }
  // The root is emptied because each remaining part brings its own slash; otherwise the path would
  // begin with two.
  if (resolved == "/") resolved.clear();
  for (size_t i = existing; i < parts.size(); ++i) resolved += "/" + parts[i];
  return resolved.empty() ? "/" : resolved;
}

}  // namespace

std::string HostErrorText(int error) { return std::strerror(error); }

HostReplacement::~HostReplacement() { Abandon(); }

int HostReplacement::Open(const std::string& path, bool keep_unchanged) {
  Abandon();
  path_ = path;
  error_ = 0;
  same_ = 0;
  if (keep_unchanged) {
    // A link fails to open here, and anything but a regular file is dropped below; both are then
    // replaced without a comparison.
    old_fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (old_fd_ >= 0 && (::fstat(old_fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(old_fd_);
      old_fd_ = -1;
    }
    // No temporary file exists yet in this case, so a failure to create one shows only at the
    // first difference.
    if (old_fd_ >= 0) return 0;
  }
  return StartTemporary();
}

// Expects path_ and same_ to be set. Without an old file it just creates an empty temporary one;
// with one, it also copies the first same_ bytes and then closes the old file, which ends the
// comparing.
int HostReplacement::StartTemporary() {
  // Beside the final name, because rename cannot move a file to another file system.
  temp_path_ = path_ + ".vantrel-new";
  fd_ = ::open(temp_path_.c_str(),
               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = errno;
    // Cleared so that Abandon does not remove a file this object failed to open.
    temp_path_.clear();
  }
  if (old_fd_ >= 0) {
    // The shared beginning, from the old file.
    std::string block;
    for (int64_t done = 0; error_ == 0 && done < same_;) {
      block.resize(static_cast<size_t>(
          std::min<int64_t>(same_ - done, static_cast<int64_t>(kBufferSize))));
      ssize_t n = ::pread(old_fd_, block.data(), block.size(), done);
      if (n <= 0) {
        // An end of file here means the old file became shorter after its bytes were compared.
        error_ = n < 0 ? errno : EIO;
        break;
      }
      error_ =
          WriteAll(fd_, std::string_view(block.data(), static_cast<size_t>(n)));
      done += n;
    }
    ::close(old_fd_);
    old_fd_ = -1;
  }
  return error_;
}

int HostReplacement::FlushBuffer() {
  if (error_ == 0 && old_fd_ >= 0) {
    compare_.resize(buffer_.size());
    size_t got = 0;
    while (got < compare_.size()) {
      ssize_t n = ::pread(old_fd_, compare_.data() + got, compare_.size() - got,
                          same_ + static_cast<int64_t>(got));
      // A read error or an early end leaves got short, which counts as a difference and not as a
      // failure.
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got == buffer_.size() &&
        std::memcmp(compare_.data(), buffer_.data(), got) == 0) {
      same_ += static_cast<int64_t>(got);
      buffer_.clear();
      return 0;
    }
    // The waiting bytes are not in same_ yet. If 70000 bytes matched earlier, those are copied
    // from the old file and the whole buffer is written after them, including any part that
    // matched.
    StartTemporary();
  }
  if (error_ == 0 && fd_ >= 0) error_ = WriteAll(fd_, buffer_);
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
  if (error_ == 0 && old_fd_ >= 0) {
    // Every byte matched: unchanged unless the old file is longer.
    struct stat st;
    // Old 10 bytes, new 8, all equal: the sizes differ, so the first 8 are copied into a new file
    // that replaces the old one.
    if (::fstat(old_fd_, &st) == 0 && st.st_size == same_) {
      ::close(old_fd_);
      old_fd_ = -1;
      return 0;
    }
    StartTemporary();
  }
  if (fd_ < 0) return error_ != 0 ? error_ : EBADF;
  // On the disk before it takes the name, and the name after it: a power
  // cut leaves the old file or the whole new one.
  if (error_ == 0 && ::fdatasync(fd_) != 0) error_ = errno;
  // The descriptor is given up even when close fails, but the failure still prevents the rename.
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ == 0 && ::rename(temp_path_.c_str(), path_.c_str()) != 0)
    error_ = errno;
  if (error_ != 0) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  // An error from here is returned although the new file already has its final name.
  if (error_ == 0) error_ = SyncDirectoryOf(path_);
  return error_;
}

// Can be called repeatedly: each descriptor and the temporary name are reset once dealt with, so
// nothing is closed or removed twice.
void HostReplacement::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (old_fd_ >= 0) {
    ::close(old_fd_);
    old_fd_ = -1;
  }
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  buffer_.clear();
}

int ProbeHostDirectory(const std::string& dir) {
  HostReplacement probe;
  // The probe is never committed; its destructor removes the temporary file after the result has
  // been taken.
  return probe.Open(dir + "/.vantrel-probe");
}

int MakeHostDirectories(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  // Starting at the last byte but one skips a trailing slash: for a/b/ the slash at index 1 is
  // found and the parent is a.
  size_t slash = dir.find_last_of('/', dir.size() > 1 ? dir.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0) {
    if (int err = MakeHostDirectories(dir.substr(0, slash))) return err;
  }
  // Another process may have made the directory since the stat above, so EEXIST counts as success.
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

bool HostPathIsWithin(const std::string& path, const std::string& dir) {
  std::string p = ResolvedPath(path);
  std::string d = ResolvedPath(dir);
  // The root needs its own case: the test below would look for a slash at p[1], where /a has its
  // first letter.
  if (d == "/") return true;
  // The slash test keeps /srv/website from counting as inside /srv/web.
  return p == d || (p.size() > d.size() && p.compare(0, d.size(), d) == 0 &&
                    p[d.size()] == '/');
}

}  // namespace vantrel
