// One run at a time on a board: an exclusive advisory lock (flock) on a
// host directory, taken without waiting and held for as long as the
// DirectoryLock lives.  The kernel lets go of it when the process ends,
// however it ends, and the descriptor is closed on exec, so that a child
// the run starts (the archiver) never holds it on.
#ifndef VANTREL_FILES_DIRECTORY_LOCK_H_
#define VANTREL_FILES_DIRECTORY_LOCK_H_

#include <memory>
#include <string>

namespace vantrel {

struct DirectoryLock {
  enum class State {
    kHeld,         // this process holds it
    kBusy,         // another process holds it
    kNotLockable,  // the directory takes no lock; `reason` says why
    kNoDirectory,  // there is no such directory: nothing to lock
  };
  State state = State::kHeld;
  // The directory as the host names it, without a closing "/".
  std::string host_dir;
  std::string reason;
  // What keeps the lock; empty when none is held.
  std::shared_ptr<void> hold;
};

// Takes the lock on the host directory `host_dir` ("" is the current one).
DirectoryLock LockHostDirectory(const std::string& host_dir);

}  // namespace vantrel

#endif  // VANTREL_FILES_DIRECTORY_LOCK_H_
