// The host files the file layer reads and writes: the input file, the
// output file, and the replacement that puts a listing's new content in
// the old one's place only when it is complete.
//
// A replacement writes into a temporary file beside its target, named
// "." + the target's name + ".vantrel-" + six unforeseeable letters and
// made with O_EXCL, so that nothing another account put there is ever
// written into.  Close() waits until the content is on the disk
// (fdatasync), renames it over the target, keeping the old file's mode,
// and waits until the directory holds the new name on the disk (fsync of
// the directory); whenever the program stops, and after a power cut, the
// target is the old file or the complete new one.
// When the new file cannot be given the old one's owner and group (a run
// by a member of the board's group, not its owner), the complete content
// is copied into the old file instead, which keeps both.  A protected file
// (no write permission bit set, or not writable by the running user) is
// not replaced, as DOS refuses to create a read-only file anew.  What
// killed runs left is found again by its name and removed.
//
// Finding which file a board path names is the resolver's work
// (case_blind_resolver.h, pinned_name.h): these take a directory and the
// name in it.
#ifndef VANTREL_FILES_REAL_FILES_H_
#define VANTREL_FILES_REAL_FILES_H_

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/disk_interface.h"
#include "files/pinned_name.h"
#include "support/unique_fd.h"

namespace vantrel {

// Writes every byte to `fd`, going on after EINTR and partial writes.
// Returns 0 or the errno of the failed write.
int WriteAll(int fd, std::string_view bytes);

// Copies the file `from` whole into the new file `to`, both named in the
// directory open as `dir_fd` (AT_FDCWD: paths), with the mode given, its
// data on the disk when it returns.  0 or the DOS error; nothing is left
// at `to` on a failure.
int CopyFileAt(int dir_fd, const std::string& from, const std::string& to,
               mode_t mode);

// What the files the layer writes tell the layer, and how it removes a
// name (a link or pipe where it makes a file anew, what killed runs left).
class WriteTracker {
 public:
  virtual ~WriteTracker() = default;
  // The program is writing the file `name` in the host directory `dir`:
  // no answer learnt before is to be given for it.
  virtual void WroteIn(const std::string& dir, const std::string& name) = 0;
  // The program created `name` in the host directory `dir`.
  virtual void NoteCreated(const std::string& dir, const std::string& name) = 0;
  // Removes the name itself, a link included and never what it points to;
  // 0 or -1 with errno.
  virtual int RemoveAt(int dir_fd, const std::string& name) = 0;
  // The file system of the host directory `dir` cannot sync a directory
  // (EINVAL): its names are as durable as it makes them.
  virtual void DirectorySyncUnsupported(const std::string& dir) { (void)dir; }

  // The waits for the disk.  A tracker may keep them for later, as long as
  // nothing relies on what is not yet on the disk; these defaults wait at
  // once.
  //
  // `data` (a descriptor the tracker takes) holds what a rename in the host
  // directory `dir` will rely on (a backup, before its listing is
  // replaced): it is on the disk, with its name when `new_name_dir` holds
  // the directory it was made in, before anything is renamed there.  0 or
  // the errno of a wait that failed.
  virtual int SyncBeforeRenames(const std::string& dir, UniqueFd data,
                                UniqueFd new_name_dir);
  // Before a rename into `dir` (open as `dir_fd`), or an old file is written
  // over in place: what it relies on is on the disk.  0 or the errno.
  virtual int BeforeRename(int dir_fd, const std::string& dir) {
    (void)dir_fd;
    (void)dir;
    return 0;
  }
  // Letters for a temporary name that no other program can foresee; these
  // defaults are drawn from the system's random source each time.
  virtual std::string UnforeseeableLetters();
  // After a rename into `dir`: the name is to be on the disk before
  // anything relies on it and before the run ends.  `own_dir` is false
  // for a directory a link led to, which is not `dir`.  0 or the errno.
  virtual int AfterRename(int dir_fd, const std::string& dir, bool own_dir);
  // Before a file of `dir` is emptied to be written anew.  0 or the errno.
  virtual int BeforeEmptying(int dir_fd, const std::string& dir) {
    (void)dir_fd;
    (void)dir;
    return 0;
  }

  // A replacement's last steps into `dir` (open as `dir_fd`): `work` is
  // its data wait, close and rename, given the outcome of what the rename
  // relies on (BeforeRename's); it touches nothing but the replacement's
  // own descriptors and names, so a tracker may run it on a helper thread
  // after every wait and commit handed over before it, while the program
  // goes on.  `finish` gets work's DOS error once it is known, on the
  // calling thread: at the latest in WaitForCommits, and before anything
  // else of the layer touches `dir`.  This default runs both at once.
  // `tag` names the commit for WaitForCommit.
  virtual void HandOverCommit(const void* tag, int dir_fd,
                              const std::string& dir,
                              std::function<int(int)> work,
                              std::function<void(int)> finish) {
    (void)tag;
    finish(work(BeforeRename(dir_fd, dir)));
  }
  // Returns once the commit `tag` and those handed over before it are done
  // and finished.
  virtual void WaitForCommit(const void* tag) { (void)tag; }
  // `length` bytes from `offset` of the file open as `fd` (a descriptor
  // the tracker takes) are written and will be waited for: a tracker may
  // start their way to the disk meanwhile, so that the wait is shorter.
  // A hint: nothing relies on it, and this default drops it.
  virtual void StartWriteBack(UniqueFd fd, int64_t offset, int64_t length) {
    (void)fd;
    (void)offset;
    (void)length;
  }
  // The same for every commit handed over.
  virtual void WaitForCommits() {}
};

// The random bytes a temporary name is made of, and its letters from them.
constexpr size_t kUnforeseeableBytes = 6;
std::string LettersFrom(const unsigned char* bytes);

// Waits until the names in a directory are on the disk: the directory open
// as `dir_fd` (any descriptor of it, O_PATH too), or with AT_FDCWD the host
// directory `dir`.  0 or the errno.  A file system that cannot sync a
// directory (EINVAL) is told to the tracker, when there is one, and counts
// as done.
int SyncDirectory(int dir_fd, const std::string& dir, WriteTracker* tracker);

// A file open for reading, read from its start with pread whatever the
// descriptor's own position, so that a descriptor another reader went
// through needs no seek.  A file that does not own its descriptor leaves
// it open: the look-ahead's helper reads a listing whose descriptor the
// scan reads after it.  `known_size`, the size an fstat gave just before
// (-1: none), spares the read that would only hear the end.
class RealInputFile : public InputFile {
 public:
  explicit RealInputFile(int fd, bool owns_fd = true, int64_t known_size = -1)
      : owned_(owns_fd ? fd : -1), fd_(fd), known_size_(known_size) {}

  int Size(int64_t* size) override;
  int Read(char* buffer, size_t n, size_t* got) override;
  int Seek(int64_t offset) override;
  int ReadAt(int64_t offset, char* buffer, size_t n, size_t* got) override;
  int Close() override;
  // Read through its own descriptor.
  bool ReadableOnAnyThread() const override { return true; }

  int fd() const { return fd_; }

 private:
  UniqueFd owned_;  // the descriptor, when the file owns it
  int fd_;          // the descriptor read, owned or not; -1 once closed
  int64_t known_size_;
  int64_t offset_ = 0;  // where Read goes on
};

// What a file that is not a regular one is, for the notices.
const char* KindOf(mode_t mode);

// Opens `at` (relative to `dir_fd`) for writing, creating it when missing:
// emptied (`truncate`) or for appending.  A link at the name is never
// followed and nothing is written into what is not a plain file of one
// name: a file to be emptied is then made anew in its place (the link,
// pipe or other name removed first); one to be appended to is refused.
// `dir` and `on_disk` are the host directory and the file's name there,
// for the tracker.
std::unique_ptr<OutputFile> OpenOutputFile(
    int dir_fd, const std::string& at, bool truncate, const std::string& dir,
    const std::string& on_disk, WriteTracker* tracker, int* dos_error);

// Starts the replacement of what `target` pinned (a link the run follows
// stays: the file it names is the one replaced, beside itself), or of the
// new file it names when nothing is there.  `dir` and `on_disk` are the
// listing's own host directory and name, for the tracker.  Null with the
// DOS error for a directory, a protected file, or a temporary file that
// cannot be made.
std::unique_ptr<OutputFile> StartReplacement(PinnedName* target,
                                             const std::string& dir,
                                             const std::string& on_disk,
                                             WriteTracker* tracker,
                                             int* dos_error);

// Starts a new file for the name `on_disk` of the host directory `dir`
// (open as `dir_fd`, or AT_FDCWD) that is written beside it, as a
// replacement is, and renamed over the name by Close() once its data is on
// the disk: until then whatever the name holds stays as it is.  Nothing is
// written through a link at the name (it is replaced); a regular file's
// mode is kept.  Null with the DOS error for a directory at the name or a
// temporary file that cannot be made.
std::unique_ptr<OutputFile> StartFileBeside(int dir_fd, const std::string& dir,
                                            const std::string& on_disk,
                                            WriteTracker* tracker,
                                            int* dos_error);

// Gives the file `name` of the directory open as `dir_fd` a second name
// there that nobody can foresee, one of a replacement of `name`'s
// temporary names (so that a killed run's is removed as a leftover).  0
// with the name in *temp, or the errno of the failed link.
int LinkBeside(int dir_fd, const std::string& name, std::string* temp,
               WriteTracker* tracker);

// A name for a temporary file of a replacement of `target`, with a part
// nobody can foresee.
std::string TemporaryNameFor(const std::string& target, WriteTracker* tracker);

// Whether a directory entry may be a replacement's temporary file (of any
// target).
bool LooksLikeTemporary(std::string_view entry);

// Removes what unfinished replacements of `name` left among `entries`,
// the names of the directory `dir` open as `dir_fd` (AT_FDCWD: through
// the path `dir`).
void RemoveLeftoversAmong(const std::vector<std::string>& entries, int dir_fd,
                          const std::string& dir, const std::string& name,
                          WriteTracker* tracker);

// The same, reading the host directory `dir` for them.
void RemoveLeftoversIn(const std::string& dir, const std::string& name,
                       WriteTracker* tracker);

}  // namespace vantrel

#endif  // VANTREL_FILES_REAL_FILES_H_
