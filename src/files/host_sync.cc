#include "files/host_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/real_files.h"

namespace vantrel {

int SyncDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".")
                          : slash == 0               ? std::string("/")
                                                     : path.substr(0, slash);
  return SyncDirectory(AT_FDCWD, dir, nullptr);
}

int SyncHostFile(const std::string& path) {
  // Opened only to be waited for: never blocks, as on a named pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  while (::fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    // What cannot be synced (a pipe, a device) keeps nothing to wait for.
    if (errno != EINVAL) err = errno;
    break;
  }
  ::close(fd);
  return err != 0 ? err : SyncDirectoryOf(path);
}

}  // namespace vantrel
