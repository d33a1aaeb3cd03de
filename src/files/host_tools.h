// What the run needs of the host beneath the board paths, beyond reading
// and writing the board's files: host paths for the host's own programs
// (the archiver, the switch to the board owner's account, the run's own
// outputs kept out of the board), a work directory for the archiver, the
// lock that keeps two runs apart, the drives no host directory stands
// for, and word that another program changed files.  None of it goes
// through DiskInterface's board paths and DOS errors alone, and a layer
// without host files (the tests' memory disk) has little of it, so it is
// an interface of its own.  A layer that has no host behind it answers as
// the defaults here do.
#ifndef VANTREL_FILES_HOST_TOOLS_H_
#define VANTREL_FILES_HOST_TOOLS_H_

#include <memory>
#include <string>

#include "files/directory_lock.h"
#include "support/status.h"

namespace vantrel {

// A private directory that a host tool the run starts (the archiver) works
// in, made beside the file the tool is to replace: open to the program's
// user alone, and removed with everything in it when the object goes.
// Its names are host paths, as the host's tools are handed.
class WorkDirectory {
 public:
  virtual ~WorkDirectory() = default;
  // The host path of `name` in the directory.
  virtual std::string PathOf(const std::string& name) const = 0;
  // Puts the host file `host_file` into the directory as `name`: a hard
  // link where the file system has them, else a copy.  Returns a DOS error
  // number (0: done).
  virtual int Bring(const std::string& host_file, const std::string& name) = 0;
  // Moves the directory's `name` over the host file `host_file`, which
  // keeps its permissions when it exists, once its data is on the disk
  // (the directory that receives it is the caller's to sync, through
  // DiskInterface::SyncToDisk).  Returns a DOS error number.
  virtual int MoveOut(const std::string& name,
                      const std::string& host_file) = 0;
};

class HostTools {
 public:
  virtual ~HostTools() = default;

  // The host path a board path stands for, resolved without regard to case
  // as far as it exists; empty when it cannot be mapped (an unset drive).
  // Every layer says what it is: the one thing asked of them all.
  virtual std::string HostPath(const std::string& path) = 0;

  // Makes a WorkDirectory in the directory of the host file `host_file`,
  // named after that file; one that a killed run left there for the same
  // file is removed first.  Null, with the DOS error, when it cannot be
  // made; a layer without host directories makes none.
  virtual std::unique_ptr<WorkDirectory> MakeWorkDirectoryBeside(
      const std::string& host_file, int* dos_error) {
    (void)host_file;
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }

  // The letters of the drives that board paths named but that have no host
  // directory, each told once: those met since the last call, in
  // alphabetical order.
  virtual std::string TakeUnmappedDrives() { return std::string(); }

  // Takes the run's lock on the board directory `dir` without waiting (see
  // directory_lock.h).  A layer no other process sees holds it at once.
  virtual DirectoryLock LockDirectory(const std::string& dir) {
    (void)dir;
    return DirectoryLock();
  }

  // Another program the run started (the archiver), or the run itself as
  // another account, may have created or renamed files: what the layer has
  // learned of directory contents is learned anew on the next lookup.
  virtual void FilesChangedByOthers() {}
};

}  // namespace vantrel

#endif  // VANTREL_FILES_HOST_TOOLS_H_
