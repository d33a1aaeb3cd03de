/*
 * Opens a host directory and tries for an exclusive flock on it without waiting. Failures come
 * back as a state with the system's reason, and a lock that was won lives in the open descriptor
 * the result owns.
 */
#include "support/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel {

namespace {

// Closes the locked descriptor, which lets go of the lock.
struct LockedDescriptor {
  explicit LockedDescriptor(int f) : fd(f) {}
  ~LockedDescriptor() { ::close(fd); }
  int fd;
};

}  // namespace

DirectoryLock LockHostDirectory(const std::string& host_dir) {
  DirectoryLock lock;
  lock.host_dir = host_dir;
  // "/srv//" becomes "/srv", while a lone "/" is kept and still names the root.
  while (lock.host_dir.size() > 1 && lock.host_dir.back() == '/')
    lock.host_dir.pop_back();
  const char* name = lock.host_dir.empty() ? "." : lock.host_dir.c_str();
  int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    lock.state = err == ENOENT || err == ENOTDIR
                     ? DirectoryLock::State::kNoDirectory
                     : DirectoryLock::State::kNotLockable;
    lock.reason = std::strerror(err);
    return lock;
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // Saved before close(), which may change errno.
    const int err = errno;
    ::close(fd);
    lock.state = err == EWOULDBLOCK ? DirectoryLock::State::kBusy
                                    : DirectoryLock::State::kNotLockable;
    lock.reason = std::strerror(err);
    return lock;
  }
  lock.state = DirectoryLock::State::kHeld;
  // Copies of the result share this one descriptor, so the lock lasts until the last copy goes.
  lock.hold = std::make_shared<LockedDescriptor>(fd);
  return lock;
}

}  // namespace vantrel
