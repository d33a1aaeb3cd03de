// The DOS file layer.  Every name the program opens is a board (DOS) path:
// backslashes, drive letters, names matched without regard to letter case.
// DiskInterface hides how such a path reaches real files, so the passes
// never touch the host's file calls; RealDiskInterface maps onto the host
// (see real_disk_interface.h), the tests' MemoryDisk keeps files in memory.
//
// Every operation reports failure as a DOS error number (0 means success),
// which the caller turns into an error box or a run-time I/O error.
//
// DiskInterface holds the file operations a pass needs: opening, writing,
// measuring and naming files, everything that answers.  What the passes
// tell a layer of what comes next (disk_hints.h) and what the host's own
// programs need of it (host_tools.h) are small interfaces of their own,
// which the real layer implements as well, so that a layer or a test
// double implements only what it is used for.  A layer over another one
// forwards each of them through forwarding_disk.h.
#ifndef VANTREL_FILES_DISK_INTERFACE_H_
#define VANTREL_FILES_DISK_INTERFACE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/shown_text.h"
#include "support/status.h"

namespace vantrel {

// The sharing kinds of the board's open-mode byte.
enum class SharingKind {
  ShareReadDenyWrite = 0,  // 20h
  ShareWriteDenyAll = 1,   // 11h
  ShareReadWrite = 2,      // 02h, the default between opens
  ShareReadDenyNone = 3,   // 40h, selected just before opening board data
  ShareWriteDenyNone = 4,  // 41h
};

// The open-mode byte a sharing kind selects (the host counts as DOS 3 or
// later, so the sharing bits are always used).
uint8_t OpenModeFor(SharingKind kind);

// A file open for reading.  Reads take no lock and never block, so a file
// the board holds open can always be read.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // The file's length now: asked afresh on every call, so that records the
  // board appends meanwhile are seen.
  virtual int Size(int64_t* size) = 0;
  // Reads up to n bytes at the current position; *got < n only at the end.
  virtual int Read(char* buffer, size_t n, size_t* got) = 0;
  virtual int Seek(int64_t offset) = 0;
  // Reads up to n bytes at `offset`; *got < n only at the end.  Where the
  // position is kept does not matter to the caller: a record file read at
  // random takes one call per record where the host allows it.
  virtual int ReadAt(int64_t offset, char* buffer, size_t n, size_t* got) {
    *got = 0;
    if (int err = Seek(offset)) return err;
    return Read(buffer, n, got);
  }
  virtual int Close() = 0;
  // Whether another thread may read the file while the layer goes on with
  // other files: it holds nothing of the layer's.
  virtual bool ReadableOnAnyThread() const { return false; }
};

// A file open for writing.  Writes go out unbuffered, so whatever the run
// has written is on disk however it ends.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all bytes or returns the DOS error (101 for a short write, a full
  // disk included).
  virtual int Write(std::string_view bytes) = 0;
  // Waits until what was written is on the disk, and the file's name with
  // it when the file was made anew: what a later step relies on (a backup
  // before its listing is replaced).  0 or the DOS error.
  virtual int Sync() { return 0; }
  // Closes the file.  For a replacement (CreateReplacement, CreateBeside)
  // this is the moment the new content takes the old file's place, and
  // only when every write succeeded and the content is on the disk;
  // otherwise the old file stays and the error is returned.  The new name
  // is on the disk too when Close() returns.
  virtual int Close() = 0;
  // Nothing more is written: a replacement's data wait and rename may
  // begin now, on a helper thread of the layer while the program goes on,
  // and Close() then waits for them and gives their outcome.  Without it,
  // or by default, Close() does it all.
  virtual void CloseInBackground() {}
  // True for a replacement that Close() writes into the old file itself
  // rather than renaming over it (the old file's owner could not be given
  // to a new one): whatever else holds the old content must then be on the
  // disk before Close().
  virtual bool WritesInPlace() const { return false; }
};

class DiskInterface {
 public:
  virtual ~DiskInterface() = default;

  // The open-mode byte the next opens use.  The passes select deny-none
  // reading just before opening the board's data files and the default
  // read/write mode right after it, as the board's own tools do.
  void SelectSharing(SharingKind kind) { open_mode_ = OpenModeFor(kind); }
  uint8_t open_mode() const { return open_mode_; }

  // Opens a regular file only: a named pipe, a device or a directory, and a
  // link the run does not follow (RefusesLink), count as missing (DOS
  // error 2) and are named on the notice stream.
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path,
                                                    int* dos_error) = 0;
  // Creates the file, emptying one that exists (whose on-disk name is kept
  // when it differs from `path` only in letter case).  Nothing is written
  // through a link, into a pipe or device, or into a file of a second
  // name: such a name is made anew.
  virtual std::unique_ptr<OutputFile> Create(const std::string& path,
                                             int* dos_error) = 0;
  // Opens for appending at the end; creates the file when it is missing.
  // A name that is not a plain file of one name is refused (DOS error 5).
  virtual std::unique_ptr<OutputFile> OpenForAppend(const std::string& path,
                                                    int* dos_error) = 0;
  // As Create, but the new content is written beside the old file and
  // takes its name only at Close(), once it is on the disk: until then,
  // however the run ends, the old file stays whole.  For a file the run
  // makes whole that others point at (the master list, named in a
  // listing).  A layer without host files makes it with Create.
  virtual std::unique_ptr<OutputFile> CreateBeside(const std::string& path,
                                                   int* dos_error) {
    return Create(path, dos_error);
  }
  // Starts a new content for `path` that is written beside the old file and
  // moved over it by Close() only when complete; the old file's permissions,
  // owner and group are kept.  A link at `path` that the run follows stays:
  // the file it names is the one replaced.  Destroying the OutputFile without
  // Close() (or a failed write) leaves the old file as it was.  If the program
  // is killed, the old file is intact too.  An existing file that is protected
  // (the host's form of the read-only attribute) is not replaced: access denied
  // (DOS error 5), as DOS cannot create a read-only file anew.
  virtual std::unique_ptr<OutputFile> CreateReplacement(const std::string& path,
                                                        int* dos_error) = 0;

  // Gives the listing `listing` the second name `backup`, in its own
  // directory, in place of whatever that name holds: the listing's
  // backup, with no byte copied, for a listing whose backup would hold its
  // bytes exactly.  Done only where the replacement of the listing that
  // follows (CreateReplacement) takes the listing's place by a rename, so
  // that the old file stays under the second name; the second name is on
  // the disk before the listing is replaced.  0 when done; otherwise
  // nonzero (a layer or file system without links, a listing written in
  // place, a backup name that is not a file's) and nothing is changed: the
  // caller writes the backup as a copy.
  virtual int KeepListingAsBackup(const std::string& listing,
                                  const std::string& backup) {
    (void)listing;
    (void)backup;
    return 5;
  }

  // The kinds of writing CheckWrite asks about.
  enum class WriteKind { kCreate, kAppend, kReplace };
  // What Create, OpenForAppend or CreateReplacement of `path` would meet
  // now, found without changing anything: the DOS error they would answer
  // with (a missing or unwritable directory, a protected file, a link the
  // run does not follow, with the same notices), 0 when they would begin.
  // A full disk or an I/O error shows only when written.  For the dry run,
  // which holds every write back.
  virtual int CheckWrite(const std::string& path, WriteKind kind) {
    (void)path;
    (void)kind;
    return 0;
  }
  // Removes what replacements of `name` in the board directory `dir` that
  // were never finished (a run killed in the middle) left there.
  virtual void RemoveLeftovers(const std::string& dir,
                               const std::string& name) {
    (void)dir;
    (void)name;
  }
  // True when `path` is a link this run does not follow (a run as root
  // follows root's own links only): it is treated as missing, and nothing
  // is written in its place.
  virtual bool RefusesLink(const std::string& path) {
    (void)path;
    return false;
  }
  // Waits until the data of the file `path` is on the disk, and its name
  // in its directory (a file another program made); 0 or the DOS error.
  virtual int SyncToDisk(const std::string& path) {
    (void)path;
    return 0;
  }

  // The name operations of a group of files put in place together (the
  // master list, its archive and the listing that names them), each on the
  // disk, name and data, when it returns; 0 or the DOS error.  A layer that
  // holds its writes back or keeps no names refuses them (DOS error 5).
  //
  // KeepAlsoAs gives the file `path` a second name `kept` in its directory
  // (a hard link, or a copy where the file system gives none); DOS error 2
  // when there is no file `path`.
  virtual int KeepAlsoAs(const std::string& path, const std::string& kept) {
    (void)path;
    (void)kept;
    return 5;
  }
  // Writes `bytes` whole into a new file `path` (one there is replaced), a
  // note of the run's own that is not one of the board's files.
  virtual int WriteNote(const std::string& path, std::string_view bytes) {
    (void)path;
    (void)bytes;
    return 5;
  }
  // Renames the file `from` over `to`, in the same directory.
  virtual int RenameOver(const std::string& from, const std::string& to) {
    (void)from;
    (void)to;
    return 5;
  }
  // Removes the file `path` (a link, never what it points to).
  virtual int DeleteFile(const std::string& path) {
    (void)path;
    return 5;
  }

  // True when a file or directory of that name exists.  An empty name, or
  // one ending in a backslash, names nothing.
  virtual bool FileExists(const std::string& path) = 0;
  // The size of a regular file, or -1 for a name that is not a regular file
  // or cannot be examined.  Never needs write access.
  virtual int64_t FileSizeOf(const std::string& path) = 0;
  // The modification time of a regular file in seconds since 1970 (UTC),
  // or kNoTime for a name that is not one or cannot be examined.
  static constexpr int64_t kNoTime = INT64_MIN;
  virtual int64_t FileModifiedAt(const std::string& path) {
    (void)path;
    return kNoTime;
  }
  // A regular file of a directory as the host has it: its name as the
  // host spells it, its size, and the device and inode that tell whether
  // two names (two areas reaching one directory, hard links) are one file.
  struct HostFile {
    std::string name;
    int64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
  };
  // The regular files in the directory `dir` (ending in a separator), in
  // byte order of their names; none when it cannot be read.  For the board
  // report, which looks for files no listing names.
  virtual std::vector<HostFile> FilesIn(const std::string& dir) {
    (void)dir;
    return {};
  }
  // FileExists and FileSizeOf of dir + names[i] for many names in one
  // directory at once, each answer in (*probes)[i]; a layer may ask them
  // side by side.  The answers are those the single queries would give.
  // It is here for speed, but it answers, and a layer that holds writes
  // back must answer it with what it holds, so it is a file operation and
  // no hint (the hints that go with it are in disk_hints.h).  Unless a
  // layer does better, it is ProbeEachFile.
  struct FileProbe {
    bool exists = false;
    int64_t size = -1;
  };
  virtual void ProbeFilesIn(const std::string& dir,
                            const std::vector<std::string>& names,
                            std::vector<FileProbe>* probes) {
    ProbeEachFile(dir, names, probes);
  }

  // Where the layer writes its one-line notices for the sysop (a file it
  // would not open as it stands, a listing written in place); nowhere
  // until set.  The board paths they name are shown as text, decoded from
  // CP437 when `utf8` (support/shown_text.h).
  void SetNoticeStream(std::ostream* notices, bool utf8 = true) {
    notices_ = notices;
    notices_utf8_ = utf8;
  }

 protected:
  // ProbeFilesIn answered by FileSizeOf and FileExists, one name after
  // another.
  void ProbeEachFile(const std::string& dir,
                     const std::vector<std::string>& names,
                     std::vector<FileProbe>* probes);

  void Notice(const std::string& text) {
    if (notices_)
      *notices_ << "vantrel: " << BoardTextForErrorLine(text, notices_utf8_)
                << "\n"
                << std::flush;
  }

 private:
  uint8_t open_mode_ = 0x02;
  std::ostream* notices_ = nullptr;
  bool notices_utf8_ = true;
};

// Opens one of the board's files for reading the way the board's own tools
// do: deny-none sharing for this open only and the default read/write mode
// again right after it, so that the board can go on using the file.
std::unique_ptr<InputFile> OpenForSharedReading(DiskInterface& disk,
                                                const std::string& path,
                                                int* dos_error);

// Reads an open file from where it stands to its end into `content`: 0, or
// the DOS error of the read that failed (never taken for the end).
int ReadWholeFile(InputFile& file, std::string* content);

// Reads a whole file, opened as OpenForSharedReading opens it; false when
// it cannot be opened, read or closed.
bool ReadWholeFile(DiskInterface& disk, const std::string& path,
                   std::string* content);

}  // namespace vantrel

#endif  // VANTREL_FILES_DISK_INTERFACE_H_
