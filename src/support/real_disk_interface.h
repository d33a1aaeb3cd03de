// DiskInterface on the host's file system.
//
// Board paths are mapped like this:
//  - "\" is a directory separator;
//  - "X:..." lies in the host directory named by VANTREL_DRIVE_X (the letter
//    in capitals); while that variable is unset the path is not found (DOS
//    error 3);
//  - "\..." without a drive lies on the current drive: C: when
//    VANTREL_DRIVE_C is set, otherwise the host root;
//  - a relative path stays relative to the current directory, and a host
//    absolute path ("/srv/bbs/...") works as typed;
//  - a path on a drive never leaves it: ".." at the drive's root is the
//    root; and blanks that end a component of a DOS path (one with a drive
//    or a "\") are dropped, as DOS drops the padding of an 8.3 name.
// Every component is matched without regard to letter case as DOS compares
// names (a to z and the CP437 letters with a capital; a host name in UTF-8
// also stands for the CP437 name it spells: see name_index.h).  A directory
// is the exact name first.  A file of which the host has several names (FOO.ZIP
// and foo.zip) is always the same one, whatever case the board writes: the
// name in capitals, else the lowest in byte order, so that a listing
// rewritten in capitals measures the same file on the next run.  A create
// that meets an existing file replaces that file and keeps its on-disk
// name, a new file gets the name as written.  A replacement is refused for
// a file that is protected (no write permission bit set, or not writable by
// the running user), as DOS refuses to create a read-only file anew.
// Case-blind lookups are answered from an index of each directory's names,
// built once per directory and kept up to date as the program creates
// files, so no query scans a directory.
//
// Board directories may be writable by other accounts.  What is opened is
// pinned first (O_PATH, then fstat, then opened through that descriptor),
// never blocks, and must be a regular file.  A run as root follows a link
// only when root owns it; other runs follow links as their rights allow.
// Files are measured (FileExists, FileSizeOf, ProbeFilesIn) through any
// link, since only their sizes are read.
#ifndef VANTREL_SUPPORT_REAL_DISK_INTERFACE_H_
#define VANTREL_SUPPORT_REAL_DISK_INTERFACE_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "support/disk_interface.h"

namespace vantrel {

// The host directories of the drive letters A to Z, from VANTREL_DRIVE_X.
struct DriveMap {
  std::map<char, std::string> drives;  // upper-case letter -> host directory
  static DriveMap FromEnvironment(char** environ_block);
};

// Maps a board path onto a host path as written (letter case not yet
// resolved).  Returns false (DOS error 3) for a drive that is not mapped.
bool MapBoardPath(const std::string& board_path, const DriveMap& drives,
                  std::string* host_path);

// The DOS error number for an errno value.
int DosErrorFromErrno(int errno_value);

class RealDiskInterface : public DiskInterface {
 public:
  // Without `helper_threads` everything is done on the calling thread: the
  // hints are not taken and batches are measured one file after another,
  // with the same answers, so that a fault can be told from the look-ahead.
  explicit RealDiskInterface(DriveMap drives, bool helper_threads = true);
  ~RealDiskInterface() override;

  std::unique_ptr<InputFile> OpenForReading(const std::string& path,
                                            int* dos_error) override;
  std::unique_ptr<OutputFile> Create(const std::string& path,
                                     int* dos_error) override;
  std::unique_ptr<OutputFile> OpenForAppend(const std::string& path,
                                            int* dos_error) override;
  std::unique_ptr<OutputFile> CreateReplacement(const std::string& path,
                                                int* dos_error) override;
  void RemoveLeftovers(const std::string& dir,
                       const std::string& name) override;
  bool RefusesLink(const std::string& path) override;
  int SyncToDisk(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  int64_t FileSizeOf(const std::string& path) override;
  // The files of one directory are measured by a few threads side by side.
  std::vector<std::string> FilesIn(const std::string& dir) override;
  void ProbeFilesIn(const std::string& board_dir,
                    const std::vector<std::string>& names,
                    std::vector<FileProbe>* results) override;
  // Reads the directory on a helper thread, for the lookups to come.
  void PrepareDirectory(const std::string& board_dir) override;
  // Reads the directory and the listing on a helper thread and measures
  // the listed files there, side by side, while the program goes on.
  void PrepareLookups(const std::string& board_dir,
                      const std::string& listing_name,
                      const ListingNames& names_of) override;
  std::string HostPath(const std::string& path) override;
  // mkdtemp beside the file (see work_directory.h).
  std::unique_ptr<WorkDirectory> MakeWorkDirectoryBeside(
      const std::string& host_file, int* dos_error) override;
  std::string TakeUnmappedDrives() override;
  // flock on the directory the board path resolves to.
  DirectoryLock LockDirectory(const std::string& dir) override;
  void FilesChangedByOthers() override;

  // Whether the layer has started a thread of its own yet.
  bool StartedThreads() const;

  // Every name the layer removes (a link or pipe where it makes a file
  // anew, what killed runs left) is removed here, the link itself and
  // never what it points to; 0 or -1 with errno.
  virtual int RemoveAt(int dir_fd, const std::string& name);

 private:
  // The files this layer writes, which tell it what they write.
  class RealOutputFile;
  class ReplacementFile;

  // Tells the index that the program created `name` in host directory
  // `dir` (used by the files this layer writes).
  void NoteCreated(const std::string& dir, const std::string& name);
  // Tells the layer that the program is writing the file `name` in host
  // directory `dir`, so that no answer learnt before is given for it.
  void WroteIn(const std::string& dir, const std::string& name);

  // Calls probe(directory descriptor, i) for every i below count on a few
  // threads, each with a descriptor of the resolved directory `dir`.
  void ProbeSideBySide(const std::string& dir, size_t count,
                       const std::function<void(int, size_t)>& probe);

  // ProbeFilesIn without the answers worked out ahead; `dir` is the
  // resolved directory of `board_dir`.
  void ProbeNow(const std::string& board_dir, const std::string& dir,
                const std::vector<std::string>& names,
                std::vector<FileProbe>* results);

  std::unique_ptr<OutputFile> OpenForWriting(const std::string& path,
                                             bool truncate, int* dos_error);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_REAL_DISK_INTERFACE_H_
