// Waiting for host files the run names by their host paths (the log, the
// site's pages) to be on the disk, names included.
#ifndef VANTREL_FILES_HOST_SYNC_H_
#define VANTREL_FILES_HOST_SYNC_H_

#include <string>

namespace vantrel {

// Waits until the directory that holds `path` has its names on the disk;
// 0 or the errno.  A file system that cannot sync a directory (EINVAL)
// counts as done.
int SyncDirectoryOf(const std::string& path);

// Waits until the data of the host file `path` is on the disk, and its
// name in its directory; 0 or the errno.
int SyncHostFile(const std::string& path);

}  // namespace vantrel

#endif  // VANTREL_FILES_HOST_SYNC_H_
