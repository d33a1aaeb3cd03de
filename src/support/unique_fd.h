// A host file descriptor with one owner, closed when the owner goes.
//
// The file layer holds many descriptors at once (directories, pins, the
// files it writes) and hands some of them on; an owner that closes its own
// on every path is what keeps a failed open from leaving one behind.
// Negative values own nothing, so AT_FDCWD can stand in a UniqueFd's place
// where a lookup goes through the current directory.
#ifndef VANTREL_SUPPORT_UNIQUE_FD_H_
#define VANTREL_SUPPORT_UNIQUE_FD_H_

#include <unistd.h>

#include <cerrno>

namespace vantrel {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes what is held (a failure is not told) and holds `fd` instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes what is held once: 0, or the errno of a failed close().  Later
  // calls find nothing held and succeed.
  int Close() {
    if (fd_ < 0) return 0;
    return ::close(release()) == 0 ? 0 : errno;
  }

 private:
  int fd_ = -1;
};

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_UNIQUE_FD_H_
