// A run started as root does the board's work as the board's own account:
// directories that the board's account (and its callers' uploads) can
// write must not make root read, write or run anything that account could
// not.  As log rotation tools do for directories others own, the process
// switches for good to the owner of the board's directory and that user's
// groups before it opens anything of the board.
#ifndef VANTREL_HOST_PRIVILEGES_H_
#define VANTREL_HOST_PRIVILEGES_H_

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

  // For a root run that must come back to root once (to open a log that
  // root keeps): takes the owner's ids as the effective ones only, the
  // same way BecomeOwnerOf would take them, until ActAsRoot or
  // BecomeOwnerOf.  No child is started in between.
  virtual Status ActAsOwnerOf(const std::string& host_dir) = 0;
  virtual Status ActAsRoot() = 0;

  // The account taken, for the error lines that say who writes ("user
  // bbs (uid 1003)"); empty while the process keeps the account it was
  // started with.
  virtual std::string AccountTaken() const = 0;
};

class HostPrivileges : public Privileges {
 public:
  Status BecomeOwnerOf(const std::string& host_dir) override;
  Status ActAsOwnerOf(const std::string& host_dir) override;
  Status ActAsRoot() override;
  std::string AccountTaken() const override { return account_; }

 private:
  bool acting_ = false;  // effective ids of the owner, real ones root's
  std::string account_;
};

// " as user bbs (uid 1003)" after an account switch, otherwise empty.
std::string AsAccountWords(const Privileges* privileges);

}  // namespace vantrel

#endif  // VANTREL_HOST_PRIVILEGES_H_
