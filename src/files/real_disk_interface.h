// DiskInterface, DiskHints and HostTools on the host's file system: the
// class that puts the file layer's parts together.
//
//  - board_paths.h maps board paths onto host paths as written, and the
//    host's errors onto DOS error numbers;
//  - case_blind_resolver.h finds the host names they stand for, letter
//    case aside, from an index of each directory kept up to date as the
//    program writes;
//  - pinned_name.h pins what a name leads to before it is opened, and
//    follows links as the run may;
//  - real_files.h is the input, output and replacement files;
//  - look_ahead.h works out the next area's lookups on a helper thread and
//    measures large batches side by side.
//
// What is opened is pinned first, never blocks, and must be a regular
// file.  A run as root follows a link only when root owns it; other runs
// follow links as their rights allow.  Files are measured (FileExists,
// FileSizeOf, ProbeFilesIn) through any link, since only their sizes are
// read.  A create that meets an existing file replaces that file and keeps
// its on-disk name, a new file gets the name as written.
#ifndef VANTREL_FILES_REAL_DISK_INTERFACE_H_
#define VANTREL_FILES_REAL_DISK_INTERFACE_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "files/board_paths.h"
#include "files/case_blind_resolver.h"
#include "files/disk_hints.h"
#include "files/disk_interface.h"
#include "files/host_tools.h"
#include "files/look_ahead.h"
#include "files/real_files.h"
#include "files/worker_pool.h"

namespace vantrel {

// The file operations, the hints (taken by the look-ahead) and the host's
// tools are one layer on the host: the run hands this one object on as
// each of the three.
class RealDiskInterface : public DiskInterface,
                          public DiskHints,
                          public HostTools,
                          private WriteTracker {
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
  int CheckWrite(const std::string& path, WriteKind kind) override;
  std::unique_ptr<OutputFile> CreateBeside(const std::string& path,
                                           int* dos_error) override;
  std::unique_ptr<OutputFile> CreateReplacement(const std::string& path,
                                                int* dos_error) override;
  // A hard link, made through a temporary name renamed over the backup,
  // once the listing's replacement is started and known to rename: the
  // replacement is kept for the CreateReplacement of the listing that
  // follows.  Where link() fails (protected hard links, another file
  // system, too many links, none at all) the caller copies.
  int KeepListingAsBackup(const std::string& listing,
                          const std::string& backup) override;
  void RemoveLeftovers(const std::string& dir,
                       const std::string& name) override;
  bool RefusesLink(const std::string& path) override;
  int SyncToDisk(const std::string& path) override;
  // Through the directories' descriptors; the directory is synced before
  // they return, and the name indexes are read anew.
  int KeepAlsoAs(const std::string& path, const std::string& kept) override;
  int WriteNote(const std::string& path, std::string_view bytes) override;
  int RenameOver(const std::string& from, const std::string& to) override;
  int DeleteFile(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  int64_t FileSizeOf(const std::string& path) override;
  int64_t FileModifiedAt(const std::string& path) override;
  std::vector<HostFile> FilesIn(const std::string& dir) override;
  // The files of one directory are measured by a few threads side by side.
  void ProbeFilesIn(const std::string& board_dir,
                    const std::vector<std::string>& names,
                    std::vector<FileProbe>* results) override;

  // The hints it takes: the look-ahead's (those on what a layer holds are
  // dropped).  Reads the directory on a helper thread, for the lookups to come.
  void PrepareDirectory(const std::string& board_dir) override;
  // Reads the directory and the listing on a helper thread and measures
  // the listed files there, side by side, while the program goes on.
  // A listing to be replaced gets its temporary file made there too.
  void PrepareLookups(const std::string& board_dir,
                      const std::string& listing_name, ListingNames names_of,
                      bool replaced) override;

  // The host's tools.
  std::string HostPath(const std::string& path) override;
  // mkdtemp beside the file (see work_directory.h).
  std::unique_ptr<WorkDirectory> MakeWorkDirectoryBeside(
      const std::string& host_file, int* dos_error) override;
  std::string TakeUnmappedDrives() override;
  // flock on the directory the board path resolves to.
  DirectoryLock LockDirectory(const std::string& dir) override;
  void FilesChangedByOthers() override;

  // Whether the layer has started a thread of its own yet.
  bool StartedThreads() const {
    return look_ahead_.StartedThreads() || !lanes_.empty();
  }

  // Waits until every name the run put in place is on the disk: the
  // directories whose syncs were kept for later are synced.  A failure is
  // named on the notice stream.  Called at the end of the run (and by the
  // destructor).
  void SyncNewNames();

  // Every name the layer removes (a link or pipe where it makes a file
  // anew, what killed runs left) is removed here, the link itself and
  // never what it points to; 0 or -1 with errno.
  int RemoveAt(int dir_fd, const std::string& name) override;

 private:
  // What the files this layer writes tell it.
  void WroteIn(const std::string& dir, const std::string& name) override;
  void NoteCreated(const std::string& dir, const std::string& name) override;
  void DirectorySyncUnsupported(const std::string& dir) override;
  // A backup's wait runs on a helper thread while the rewrite goes on (on
  // this thread without helpers), and is waited for before the rename that
  // relies on it, which a failed wait gives up; a directory's sync after a
  // rename waits until something relies on it, or the end of the run.
  int SyncBeforeRenames(const std::string& dir, UniqueFd data,
                        UniqueFd new_name_dir) override;
  int BeforeRename(int dir_fd, const std::string& dir) override;
  int AfterRename(int dir_fd, const std::string& dir, bool own_dir) override;
  int BeforeEmptying(int dir_fd, const std::string& dir) override;
  // Drawn from random bytes asked of the system many names at a time.
  std::string UnforeseeableLetters() override;
  // A replacement's data wait, close and rename run on the helper, in one
  // queue with the backups' waits (on this thread without helpers); their
  // outcome is taken, and the new names noted, on this thread once a later
  // step touches the directory, the file is closed, or the run ends.
  // On a commit lane, with helper threads.
  void StartWriteBack(UniqueFd fd, int64_t offset, int64_t length) override;
  void HandOverCommit(const void* tag, int dir_fd, const std::string& dir,
                      std::function<int(int)> work,
                      std::function<void(int)> finish) override;
  void WaitForCommit(const void* tag) override;
  void WaitForCommits() override;
  // Waits for the commits when one in flight is into `dir`.
  void SettleCommitsIn(const std::string& dir);

  // The outcome of the wait handed to the helper, once it is known; 0
  // when none is outstanding.
  int TakePendingSync();
  // Syncs `dir` now when its syncs were kept for later.
  int SyncIfKept(int dir_fd, const std::string& dir);

  // ProbeFilesIn without the answers worked out ahead; `dir` is the
  // resolved directory of `board_dir`.
  void ProbeNow(const std::string& board_dir, const std::string& dir,
                const std::vector<std::string>& names,
                std::vector<FileProbe>* results);

  // The directory and on-disk names of two board paths of one directory;
  // false with the DOS error otherwise.
  bool LocatePair(const std::string& first, const std::string& second,
                  std::string* dir, std::string* first_name,
                  std::string* second_name, int* dos_error);
  // Syncs the directory after a name operation there and forgets the name
  // indexes; 0 or the DOS error.
  int AfterNameChange(int dir_fd, const std::string& dir);

  std::unique_ptr<OutputFile> OpenForWriting(const std::string& path,
                                             bool truncate, int* dos_error);

  // The file `path` names, for writing it or pinning it: its resolved
  // directory and the on-disk name of the file there in any letter case,
  // else the name as written.  False with DOS error 3 for a directory or
  // drive that is not there, 5 for a path naming no file.
  bool LocateFile(const std::string& path, std::string* dir,
                  std::string* on_disk, int* dos_error);
  // LocateFile from the directory's kept index alone, where it has one:
  // the name the index gives, else the name as written, without asking
  // the disk (for a name about to be pinned or replaced).
  bool LocateIndexed(const std::string& path, std::string* dir,
                     std::string* on_disk, int* dos_error);
  // The directory a lookup of `path` is made in (the one located last,
  // when it is that) and the name as written, for the measuring lookups;
  // null when the path cannot be located.  `located` holds a directory
  // located anew.
  const std::string* LocateForLookup(const std::string& path,
                                     std::string* located, std::string* name);

  // A listing's replacement started by KeepListingAsBackup, handed out by
  // the CreateReplacement of its path; any other replacement drops it.
  struct StartedReplacement {
    std::string path;
    std::unique_ptr<OutputFile> file;
  };
  std::unique_ptr<StartedReplacement> started_;
  // Starts the replacement of `path`: CreateReplacement without the
  // notice.
  std::unique_ptr<OutputFile> StartListingReplacement(const std::string& path,
                                                      int* dos_error);

  // Declared before the look-ahead, which hands it what it reads ahead.
  CaseBlindResolver resolver_;
  LookAhead look_ahead_;
  // Whether the run was told that a listing is written in place.
  bool told_in_place_ = false;
  // Whether the run was told that a directory's names cannot be synced.
  bool told_no_directory_sync_ = false;
  // The wait on the helper: the file and directory it syncs and what came
  // of it, read once the helper is waited for.
  struct PendingSync {
    UniqueFd data;
    UniqueFd new_name_dir;
    UniqueFd let_go;  // closed once the sync is done
    // The sync itself, until it is posted to the lane.
    std::function<void()> sync;
    std::string dir;
    size_t lane = 0;
    int error = 0;
    bool directory_unsupported = false;
  };
  bool helper_threads_;
  unsigned char random_bytes_[kUnforeseeableBytes * 64] = {};
  size_t random_used_ = sizeof(random_bytes_);
  // The helpers that wait for the disk: a backup's wait and its listing's
  // commit go to one lane, in order; the next area's to the next lane.
  static constexpr size_t kCommitLanes = 8;
  std::vector<std::unique_ptr<BackgroundThread>> lanes_;
  size_t next_lane_ = 0;
  BackgroundThread& Lane(size_t lane);
  // The lane for work no commit waits for.
  BackgroundThread& SpareLane();
  // Closes `fd` on a lane, with helper threads (at once without).
  void LetGoOnLane(UniqueFd fd);
  // The sync of SyncBeforeRenames; `let_go` is a descriptor closed on the
  // lane once the sync is done.
  void QueueSync(const std::string& dir, UniqueFd data, UniqueFd new_name_dir,
                 UniqueFd let_go);
  std::unique_ptr<PendingSync> pending_;
  // A commit handed to the helper: the backup's wait it relies on, and
  // what came of it, read once the helper is waited for.
  struct CommitInFlight {
    const void* tag = nullptr;
    std::unique_ptr<PendingSync> backup;
    std::string dir;
    std::function<void(int)> finish;
    // Set by the lane, under commits_mutex_.
    int result = 0;
    bool directory_unsupported = false;
    bool done = false;
  };
  std::deque<std::unique_ptr<CommitInFlight>> in_flight_;
  std::mutex commits_mutex_;
  std::condition_variable commit_done_;
  // How many of them go into each host directory.
  std::map<std::string, int> committing_dirs_;
  // Host directories with names put in place whose sync is kept for later.
  std::set<std::string> unsynced_dirs_;
  static constexpr size_t kUnsyncedDirsBatch = 256;
  // Syncs every directory in unsynced_dirs_, a failure told as a notice.
  void SyncUnsyncedDirs();
};

}  // namespace vantrel

#endif  // VANTREL_FILES_REAL_DISK_INTERFACE_H_
