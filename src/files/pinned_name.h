// Where a name in a host directory leads, pinned so that what was checked
// is what gets opened.
//
// Board directories may be writable by other accounts, so a name can be
// swapped between a check and an open.  A name is therefore pinned first
// (an O_PATH descriptor, then fstat), and what it pins is opened through
// that descriptor, never by the name again.  A run as root follows a link
// only when root owns it (another account's link in a directory it can
// write could point anywhere); any other run follows what its rights allow.
#ifndef VANTREL_FILES_PINNED_NAME_H_
#define VANTREL_FILES_PINNED_NAME_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "support/unique_fd.h"

namespace vantrel {

// A file made ahead of need beside a pinned one, for its replacement to
// write (look_ahead.h): its descriptor, and its name in the directory
// open as `dir`.  One that is not taken is removed when it goes.
struct MadeAhead {
  UniqueFd fd;
  UniqueFd dir;
  std::string name;

  MadeAhead() = default;
  MadeAhead(MadeAhead&& other) noexcept = default;
  MadeAhead& operator=(MadeAhead&& other) noexcept;
  MadeAhead(const MadeAhead&) = delete;
  MadeAhead& operator=(const MadeAhead&) = delete;
  ~MadeAhead() { Remove(); }
  bool valid() const { return fd.valid(); }
  // The file's descriptor, its name in *name: it is the taker's now.
  UniqueFd Take(std::string* name);
  // Once the file was taken, the directory's descriptor, for whoever
  // closes it; none while the file is this one's to remove.
  UniqueFd DirOnceTaken() { return fd.valid() ? UniqueFd() : std::move(dir); }
  void Remove();
};

// What a name led to.  Without a pin the lookup failed: `error` says why.
struct PinnedName {
  int dir_fd = AT_FDCWD;  // the directory `name` was found in
  UniqueFd owned_dir;     // that directory, when opened by the lookup
  std::string name;
  UniqueFd pin;  // what is there (O_PATH); none: nothing (see error)
  struct stat st {};
  int error = 0;              // errno of the failed lookup
  bool foreign_link = false;  // a link the run does not follow
  uid_t link_owner = 0;
  // What was found out about the pinned file ahead of need (look_ahead.h):
  // whether the running user may write it (faccessat's answer: 0 or its
  // errno; -1 when not asked), and a descriptor of its directory for
  // whoever keeps one.
  int write_access = -1;
  UniqueFd dir_copy;
  MadeAhead temporary;  // its replacement's temporary file, when made
};

// Looks `name` (a name, or a path relative to `dir_fd`) up in `dir_fd`.
// With `follow_as_kernel` the kernel follows the links (reading a file as
// a user that is not root); otherwise they are followed here, one by one,
// so that their owners can be checked and the file a link names is known
// by its directory and name.
void PinName(int dir_fd, const std::string& name, bool follow_as_kernel,
             PinnedName* r);

// Opens what `r` pinned with `flags` (never blocking), through the pin and
// not by its name again.  Without /proc the name is opened once more and
// must be the same file.  A descriptor, or -1 with errno.
int OpenPinned(const PinnedName& r, int flags);

}  // namespace vantrel

#endif  // VANTREL_FILES_PINNED_NAME_H_
