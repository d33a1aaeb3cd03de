#include "host/privileges.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace vantrel {

namespace {

Status Failed(uid_t uid, const std::string& host_dir, const std::string& what) {
  return Status::EndedEarly(kAccountSwitchFailed,
                            "cannot switch to user " + std::to_string(uid) +
                                ", the owner of " + host_dir + ": " + what);
}

std::string CallFailed(const char* call, int error) {
  return std::string(call) + ": " + std::strerror(error);
}

// The owner's passwd entry gives its name (for its groups) and its own
// group; getpwuid_r keeps no static buffer.  False when it has no entry.
bool LookUpUser(uid_t uid, std::string* name, gid_t* gid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  for (;;) {
    int err = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (err != 0 || found == nullptr) return false;
    *name = entry.pw_name;
    *gid = entry.pw_gid;
    return true;
  }
}

// The owner of the board's directory, as the switch takes it: the
// directory itself, not a link at its name (a trailing "/" would follow
// it).  A link is taken as its owner gave it: another account's link gives
// that account's rights, root's own is followed.  False when there is no
// switch to make (root owns it, or it is not there: the run then ends
// where it looks for the board's files, as it would without this).
struct Owner {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;  // empty without a passwd entry
  std::string dir;
};

bool FindOwner(const std::string& host_dir, Owner* owner) {
  std::string dir = host_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat st;
  if (dir.empty() || ::lstat(dir.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode) && st.st_uid == 0 && ::stat(dir.c_str(), &st) != 0)
    return false;
  if (st.st_uid == 0) return false;
  owner->uid = st.st_uid;
  owner->gid = st.st_gid;
  owner->dir = dir;
  if (!LookUpUser(owner->uid, &owner->name, &owner->gid)) owner->name.clear();
  return true;
}

std::string AccountOf(const Owner& owner) {
  const std::string uid = std::to_string(owner.uid);
  return "user " + (owner.name.empty() ? uid : owner.name) + " (uid " + uid +
         ")";
}

// The owner's groups: its own from the group database, or the directory's
// group alone for an owner without a passwd entry (a board handed to a
// bare numeric id).
Status TakeGroups(const Owner& owner) {
  if (!owner.name.empty()) {
    if (::initgroups(owner.name.c_str(), owner.gid) != 0)
      return Failed(owner.uid, owner.dir, CallFailed("initgroups", errno));
  } else if (::setgroups(1, &owner.gid) != 0) {
    return Failed(owner.uid, owner.dir, CallFailed("setgroups", errno));
  }
  return Status();
}

}  // namespace

// The groups first, while the process may still change them, then the
// group, then the user; every call is checked, and at the end the process
// must no longer be able to become root again.
Status HostPrivileges::BecomeOwnerOf(const std::string& host_dir) {
  if (acting_) VANTREL_RETURN_IF_FAILED(ActAsRoot());
  if (::geteuid() != 0) return Status();
  Owner owner;
  if (!FindOwner(host_dir, &owner)) return Status();
  const uid_t uid = owner.uid;
  const gid_t gid = owner.gid;
  const std::string& dir = owner.dir;
  VANTREL_RETURN_IF_FAILED(TakeGroups(owner));
  if (::setgid(gid) != 0) return Failed(uid, dir, CallFailed("setgid", errno));
  if (::setuid(uid) != 0) return Failed(uid, dir, CallFailed("setuid", errno));
  if (::getuid() != uid || ::geteuid() != uid || ::getgid() != gid ||
      ::getegid() != gid || ::setuid(0) == 0)
    return Failed(uid, dir, "root's rights are not given up");
  account_ = AccountOf(owner);
  return Status();
}

Status HostPrivileges::ActAsOwnerOf(const std::string& host_dir) {
  if (::geteuid() != 0 || acting_) return Status();
  Owner owner;
  if (!FindOwner(host_dir, &owner)) return Status();
  VANTREL_RETURN_IF_FAILED(TakeGroups(owner));
  if (::setegid(owner.gid) != 0)
    return Failed(owner.uid, owner.dir, CallFailed("setegid", errno));
  if (::seteuid(owner.uid) != 0)
    return Failed(owner.uid, owner.dir, CallFailed("seteuid", errno));
  acting_ = true;
  account_ = AccountOf(owner);
  return Status();
}

Status HostPrivileges::ActAsRoot() {
  if (!acting_) return Status();
  if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(0, nullptr) != 0)
    return Status::EndedEarly(
        kAccountSwitchFailed,
        "cannot take root's rights back: " + CallFailed("seteuid", errno));
  acting_ = false;
  account_.clear();
  return Status();
}

std::string AsAccountWords(const Privileges* privileges) {
  const std::string account = privileges ? privileges->AccountTaken() : "";
  return account.empty() ? "" : " as " + account;
}

}  // namespace vantrel
