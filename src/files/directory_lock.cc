/*
 * Trims the directory's name, opens it and tries flock on the descriptor without waiting; the
 * DirectoryLock it returns tells the outcome in `state`. Only a successful lock moves the
 * descriptor into `hold`; on failure it is closed on return.
 */
#include "files/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "support/unique_fd.h"

namespace vantrel {

DirectoryLock LockHostDirectory(const std::string& host_dir) {
  DirectoryLock lock;
  lock.host_dir = host_dir;
  // "/srv/ftp//" becomes "/srv/ftp", while "/" keeps its single character.
  while (lock.host_dir.size() > 1 && lock.host_dir.back() == '/')
    lock.host_dir.pop_back();
  const char* name = lock.host_dir.empty() ? "." : lock.host_dir.c_str();
  UniqueFd fd(::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    const int err = errno;
    lock.state = err == ENOENT || err == ENOTDIR
                     ? DirectoryLock::State::kNoDirectory
                     : DirectoryLock::State::kNotLockable;
    lock.reason = std::strerror(err);
    return lock;
  }
  int locked;
  do {
    // flock belongs to this one open of the directory, so a second call in the same process also
    // gets kBusy while the first lock is held.
    locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int err = errno;
    lock.state = err == EWOULDBLOCK ? DirectoryLock::State::kBusy
                                    : DirectoryLock::State::kNotLockable;
    lock.reason = std::strerror(err);
    return lock;
  }
  lock.state = DirectoryLock::State::kHeld;
  // Closing the descriptor, when the last holder goes, lets go of the lock.
  lock.hold = std::make_shared<UniqueFd>(std::move(fd));
  return lock;
}

}  // namespace vantrel
