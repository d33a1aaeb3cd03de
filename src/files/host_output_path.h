// Where an output the sysop named on the command line (the log, the JSON
// document, the site's directory) lies on the host, found as the run may
// follow it.
//
// The path is walked one component at a time from "/" or the current
// directory, each name pinned without following it, so that a link's
// owner is known before it is followed: a run as root follows no link
// another account owns (as for the board's listings), and at the last
// component only the caller's own link is followed.  What the walk ends
// on is a directory descriptor and a name in it, with the real path they
// stand for, so that the output is opened where it was checked.
#ifndef VANTREL_FILES_HOST_OUTPUT_PATH_H_
#define VANTREL_FILES_HOST_OUTPUT_PATH_H_

#include <sys/stat.h>

#include <string>

#include "support/unique_fd.h"

namespace vantrel {

// Errors of the walk besides errno values; HostErrorText words them.
// Something at the output's name that is not a regular file (or, for a
// directory, not a directory), never replaced nor waited on:
constexpr int kNotRegularFile = -1001;
// A link the run does not follow (another account's):
constexpr int kOthersLink = -1002;

struct HostOutputPlace {
  int error = 0;          // 0, an errno value or one of the two above
  UniqueFd dir;           // the directory the output lies in (O_PATH)
  std::string name;       // its name there; empty for a directory output
  std::string real_path;  // the path without links, "." or ".."
  bool exists = false;
  struct stat st {};  // what is there, when it exists
};

// A file output: its directory must exist; an existing entry must be a
// regular file (a link followed only when it is the caller's own).
HostOutputPlace LocateHostFile(const std::string& path);

// A directory output, made with the directories above it that are
// missing when `make` is set.  On success `dir` is the directory itself.
HostOutputPlace LocateHostDirectory(const std::string& path, bool make);

// The path as the kernel resolves it, as far as it exists: every link
// followed, ".." taken after the link before it (so "LINK/.." is the
// directory above the link's target), the part that does not exist yet
// appended as written.  For the check that keeps outputs out of the board.
std::string KernelResolvedPath(const std::string& path);

}  // namespace vantrel

#endif  // VANTREL_FILES_HOST_OUTPUT_PATH_H_
