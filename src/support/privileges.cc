#include "support/privileges.h"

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

}  // namespace

// The groups first, while the process may still change them, then the
// group, then the user; every call is checked, and at the end the process
// must no longer be able to become root again.  An owner without a passwd
// entry (a board handed to a bare numeric id) gets the directory's group
// as its only group.
Status HostPrivileges::BecomeOwnerOf(const std::string& host_dir) {
  if (::geteuid() != 0) return Status();
  // The directory itself, not a link at its name (a trailing "/" would
  // follow it).  A link is taken as its owner gave it: another account's
  // link gives that account's rights, root's own is followed.
  std::string dir = host_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat st;
  if (dir.empty() || ::lstat(dir.c_str(), &st) != 0) return Status();
  if (S_ISLNK(st.st_mode) && st.st_uid == 0 && ::stat(dir.c_str(), &st) != 0)
    return Status();
  const uid_t uid = st.st_uid;
  if (uid == 0) return Status();

  std::string name;
  gid_t gid = st.st_gid;
  if (LookUpUser(uid, &name, &gid)) {
    if (::initgroups(name.c_str(), gid) != 0)
      return Failed(uid, dir, CallFailed("initgroups", errno));
  } else if (::setgroups(1, &gid) != 0) {
    return Failed(uid, dir, CallFailed("setgroups", errno));
  }
  if (::setgid(gid) != 0) return Failed(uid, dir, CallFailed("setgid", errno));
  if (::setuid(uid) != 0) return Failed(uid, dir, CallFailed("setuid", errno));
  if (::getuid() != uid || ::geteuid() != uid || ::getgid() != gid ||
      ::getegid() != gid || ::setuid(0) == 0)
    return Failed(uid, dir, "root's rights are not given up");
  return Status();
}

}  // namespace vantrel
