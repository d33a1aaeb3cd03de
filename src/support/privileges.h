// A run started as root does the board's work as the board's own account:
// directories that the board's account (and its callers' uploads) can
// write must not make root read, write or run anything that account could
// not.  As log rotation tools do for directories others own, the process
// switches for good to the owner of the board's directory and that user's
// groups before it opens anything of the board.
#ifndef VANTREL_SUPPORT_PRIVILEGES_H_
#define VANTREL_SUPPORT_PRIVILEGES_H_

#include <string>

#include "support/status.h"

namespace vantrel {

// The exit code of a root run that could not take the board's account
// (sysexits' EX_NOPERM).
constexpr int kAccountSwitchFailed = 77;

class Privileges {
 public:
  virtual ~Privileges() = default;
  // When the process runs as root: becomes, for good, the owner of the host
  // directory `host_dir` with that user's groups.  A directory root owns,
  // or one that is not there (the run then ends where it looks for the
  // board's files, as it would without this), leaves the process as it
  // is; so does a process that is not root.  A failure is the status that
  // ends the run (kAccountSwitchFailed, one line).
  virtual Status BecomeOwnerOf(const std::string& host_dir) = 0;
};

class HostPrivileges : public Privileges {
 public:
  Status BecomeOwnerOf(const std::string& host_dir) override;
};

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_PRIVILEGES_H_
