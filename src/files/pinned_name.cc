/*
 * Walks a name to the file it leads to, one link at a time, and holds that file by an O_PATH
 * descriptor. PinName fills a PinnedName with the directory, last name, stat and pin, or an errno;
 * OpenPinned then needs that pin to open the file for use. MadeAhead's descriptor doubles as the
 * mark that its file is still its own to remove.
 */
#include "files/pinned_name.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <utility>

namespace vantrel {

namespace {

constexpr int kMostLinks = 40;

// Makes `path` (a name, or a path relative to r->dir_fd) r's name in the
// directory it lies in.
bool EnterDirectoryOf(const std::string& path, PinnedName* r) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    r->name = path;
    return true;
  }
  // The slash stays with the directory, so "/a" opens "/" and not an empty path; "sub/" leaves no
  // name and becomes "." in sub.
  const std::string dir = path.substr(0, slash + 1);
  const int fd =
      ::openat(r->dir_fd, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    r->error = errno;
    return false;
  }
  // Only now may the old directory be closed: the openat above resolved a relative path against
  // it.
  r->owned_dir.reset(fd);
  r->dir_fd = fd;
  r->name = path.substr(slash + 1);
  if (r->name.empty()) r->name = ".";
  return true;
}

}  // namespace

MadeAhead& MadeAhead::operator=(MadeAhead&& other) noexcept {
  if (this != &other) {
    Remove();
    fd = std::move(other.fd);
    dir = std::move(other.dir);
    name = std::move(other.name);
  }
  return *this;
}

// Moving fd out makes valid() false, so the destructor leaves the file alone; dir stays for
// DirOnceTaken.
UniqueFd MadeAhead::Take(std::string* taken_name) {
  *taken_name = std::move(name);
  name.clear();
  return std::move(fd);
}

void MadeAhead::Remove() {
  if (!fd.valid()) return;
  fd.reset();
  ::unlinkat(dir.get(), name.c_str(), 0);
  dir.reset();
}

void PinName(int dir_fd, const std::string& name, bool follow_as_kernel,
             PinnedName* r) {
  r->dir_fd = dir_fd;
  if (!EnterDirectoryOf(name, r)) return;
  // Who the run is matters only at a link, so most names are pinned
  // without asking.
  std::optional<bool> root;
  for (int hops = 0;; ++hops) {
    UniqueFd pin(
        ::openat(r->dir_fd, r->name.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW));
    if (!pin.valid()) {
      r->error = errno;
      return;
    }
    if (::fstat(pin.get(), &r->st) != 0) {
      r->error = errno;
      return;
    }
    if (S_ISLNK(r->st.st_mode) && !root) root = ::geteuid() == 0;
    if (S_ISLNK(r->st.st_mode) && follow_as_kernel && !*root) {
      pin.reset(::openat(r->dir_fd, r->name.c_str(), O_PATH | O_CLOEXEC));
      if (!pin.valid() || ::fstat(pin.get(), &r->st) != 0) {
        r->error = errno;
        return;
      }
    }
    if (!S_ISLNK(r->st.st_mode)) {
      r->pin = std::move(pin);
      return;
    }
    if (*root && r->st.st_uid != 0) {
      r->foreign_link = true;
      r->link_owner = r->st.st_uid;
      r->error = ENOENT;
      return;
    }
    char target[PATH_MAX];
    // Reads the pinned link itself, whose owner was just checked. Hops 0 to 39 are read; a 41st
    // link gives ELOOP.
    const ssize_t n = hops < kMostLinks
                          ? ::readlinkat(pin.get(), "", target, sizeof(target))
                          : -1;
    const int read_error = hops < kMostLinks ? errno : ELOOP;
    pin.reset();
    // readlinkat cuts a long target silently, so a full buffer counts as too long.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(target)) {
      r->error = n < 0 ? read_error : ENAMETOOLONG;
      return;
    }
    if (!EnterDirectoryOf(std::string(target, static_cast<size_t>(n)), r))
      return;
  }
}

int OpenPinned(const PinnedName& r, int flags) {
  flags |= O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  char proc_path[64];
  std::snprintf(proc_path, sizeof(proc_path), "/proc/self/fd/%d", r.pin.get());
  int fd = ::open(proc_path, flags);
  if (fd >= 0 || errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
    return fd;
  UniqueFd again(::openat(r.dir_fd, r.name.c_str(), flags | O_NOFOLLOW));
  struct stat st;
  // Device and inode together identify the file; another one now under the name is reported as
  // ENOENT.
  if (again.valid() && (::fstat(again.get(), &st) != 0 ||
                        st.st_dev != r.st.st_dev || st.st_ino != r.st.st_ino)) {
    again.reset();
    errno = ENOENT;
    return -1;
  }
  return again.release();
}

}  // namespace vantrel
