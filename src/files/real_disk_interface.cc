#include "files/real_disk_interface.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "files/pinned_name.h"
#include "files/work_directory.h"
#include "support/status.h"

namespace vantrel {

namespace {

// How `name` in the resolved directory `dir` is reached from `dir_fd`, a
// descriptor of it, or AT_FDCWD when it could not be opened.
std::string NameFrom(int dir_fd, const std::string& dir,
                     const std::string& name) {
  return dir_fd == AT_FDCWD ? JoinPath(dir, name) : name;
}

// A tracker for the helper thread's syncs: what it learns is told on the
// main thread, which owns the notice stream.
struct QuietTracker : WriteTracker {
  void WroteIn(const std::string&, const std::string&) override {}
  void NoteCreated(const std::string&, const std::string&) override {}
  int RemoveAt(int, const std::string&) override { return 0; }
  void DirectorySyncUnsupported(const std::string&) override {
    unsupported = true;
  }
  bool unsupported = false;
};

std::string NotFollowed(const std::string& path, uid_t link_owner) {
  return path + " is a link owned by user " + std::to_string(link_owner) +
         ", not by root: not followed";
}

}  // namespace

RealDiskInterface::RealDiskInterface(DriveMap drives, bool helper_threads)
    : resolver_(std::move(drives)),
      look_ahead_(resolver_, helper_threads),
      helper_threads_(helper_threads) {
  resolver_.SetReadAhead(&look_ahead_);
}

RealDiskInterface::~RealDiskInterface() {
  started_.reset();
  SyncNewNames();
  // The helper is waited for before the resolver it hands to goes.
  look_ahead_.ForgetDirectories();
  resolver_.Forget();
}

std::unique_ptr<InputFile> RealDiskInterface::OpenForReading(
    const std::string& path, int* dos_error) {
  std::string dir, name;
  if (!resolver_.Locate(path, &dir, &name, dos_error)) return nullptr;
  SettleCommitsIn(dir);
  if (name.empty()) {
    *dos_error = dos::kAccessDenied;  // a directory
    return nullptr;
  }
  // The name the index gives, as for every file; the name as asked when
  // the index has none or the one it has is gone.  A name in plain
  // capitals is the index's answer whenever it is there as written, so it
  // is tried first while the directory's index is not read.
  const bool exact_first = InPlainCapitals(name) && !resolver_.KeptIndexOf(dir);
  // A listing read ahead is read through the descriptor the helper had; a
  // name in plain capitals is the one the index gives when it is there.
  if (InPlainCapitals(name)) {
    int64_t size = -1;
    UniqueFd ahead = look_ahead_.TakeListing(dir, name, &size);
    if (ahead.valid()) {
      *dos_error = 0;
      return std::make_unique<RealInputFile>(ahead.release(), true, size);
    }
  }
  const int dir_fd = resolver_.DirFd(dir);
  auto resolve = [&](const std::string& n) {
    auto r = std::make_unique<PinnedName>();
    PinName(dir_fd, NameFrom(dir_fd, dir, n), /*follow_as_kernel=*/true,
            r.get());
    return r;
  };
  auto missing = [](const PinnedName& r) {
    return !r.pin.valid() && r.error == ENOENT && !r.foreign_link;
  };
  std::unique_ptr<PinnedName> found;
  if (exact_first) found = resolve(name);
  if (!found || missing(*found)) {
    std::string on_disk;
    if (!resolver_.CaseBlindName(dir, name, &on_disk)) on_disk = name;
    if (!(exact_first && on_disk == name)) {
      found = resolve(on_disk);
      if (missing(*found) && on_disk != name && !exact_first)
        found = resolve(name);
    }
  }
  const PinnedName& r = *found;
  // What is not a regular file is never read: a named pipe or a device
  // would keep the run waiting, or reading, for ever.  It counts as
  // missing, and the sysop is told why.
  if (r.foreign_link) {
    Notice(NotFollowed(path, r.link_owner));
    *dos_error = dos::kFileNotFound;
    return nullptr;
  }
  if (!r.pin.valid()) {
    *dos_error = DosErrorFromErrno(r.error);
    return nullptr;
  }
  if (!S_ISREG(r.st.st_mode)) {
    Notice(path + " is " + KindOf(r.st.st_mode) + ", not a file: not read");
    *dos_error = dos::kFileNotFound;
    return nullptr;
  }
  const int fd = OpenPinned(r, O_RDONLY);
  if (fd < 0) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  *dos_error = 0;
  return std::make_unique<RealInputFile>(fd, true,
                                         static_cast<int64_t>(r.st.st_size));
}

// Opens `path` for writing (see OpenOutputFile).  An existing file of
// another letter case keeps its on-disk name.
std::unique_ptr<OutputFile> RealDiskInterface::OpenForWriting(
    const std::string& path, bool truncate, int* dos_error) {
  std::string dir, on_disk;
  if (!LocateFile(path, &dir, &on_disk, dos_error)) return nullptr;
  const int dir_fd = resolver_.DirFd(dir);
  return OpenOutputFile(dir_fd, NameFrom(dir_fd, dir, on_disk), truncate, dir,
                        on_disk, this, dos_error);
}

bool RealDiskInterface::LocateFile(const std::string& path, std::string* dir,
                                   std::string* on_disk, int* dos_error) {
  std::string name;
  if (!resolver_.Locate(path, dir, &name, dos_error)) return false;
  SettleCommitsIn(*dir);
  if (name.empty()) {
    *dos_error = dos::kAccessDenied;  // a directory
    return false;
  }
  struct stat st;
  if (!resolver_.FindEntry(*dir, name, false, on_disk, &st)) *on_disk = name;
  return true;
}

bool RealDiskInterface::LocateIndexed(const std::string& path, std::string* dir,
                                      std::string* on_disk, int* dos_error) {
  std::string name;
  if (!resolver_.Locate(path, dir, &name, dos_error)) return false;
  if (name.empty()) {
    *dos_error = dos::kAccessDenied;  // a directory
    return false;
  }
  NameIndex* index = resolver_.KeptIndexOf(*dir);
  if (!index) return LocateFile(path, dir, on_disk, dos_error);
  bool ambiguous = false;
  const std::string_view indexed = index->Find(name, &ambiguous);
  on_disk->assign(indexed.empty() ? std::string_view(name) : indexed);
  return true;
}

const std::string* RealDiskInterface::LocateForLookup(const std::string& path,
                                                      std::string* located,
                                                      std::string* name) {
  const std::string* dir = located;
  int dos_error = 0;
  if (!resolver_.LocateInLastDir(path, &dir, name) &&
      !resolver_.Locate(path, located, name, &dos_error))
    return nullptr;
  SettleCommitsIn(*dir);
  return dir;
}

int RealDiskInterface::RemoveAt(int dir_fd, const std::string& name) {
  return ::unlinkat(dir_fd, name.c_str(), 0);
}

std::unique_ptr<OutputFile> RealDiskInterface::Create(const std::string& path,
                                                      int* dos_error) {
  return OpenForWriting(path, /*truncate=*/true, dos_error);
}

std::unique_ptr<OutputFile> RealDiskInterface::OpenForAppend(
    const std::string& path, int* dos_error) {
  return OpenForWriting(path, /*truncate=*/false, dos_error);
}

std::unique_ptr<OutputFile> RealDiskInterface::CreateBeside(
    const std::string& path, int* dos_error) {
  std::string dir, on_disk;
  if (!LocateFile(path, &dir, &on_disk, dos_error)) return nullptr;
  return StartFileBeside(resolver_.DirFd(dir), dir, on_disk, this, dos_error);
}

std::unique_ptr<OutputFile> RealDiskInterface::StartListingReplacement(
    const std::string& path, int* dos_error) {
  std::string dir, on_disk;
  if (!LocateFile(path, &dir, &on_disk, dos_error)) return nullptr;
  // A link at the listing's name stays: the file it names is the one
  // replaced, beside itself.
  const int dir_fd = resolver_.DirFd(dir);
  PinnedName target;
  if (dir_fd == AT_FDCWD ||
      !look_ahead_.TakeListingPin(dir, on_disk, dir_fd, &target))
    PinName(dir_fd, NameFrom(dir_fd, dir, on_disk), /*follow_as_kernel=*/false,
            &target);
  if (target.foreign_link) {
    Notice(NotFollowed(path, target.link_owner));
    *dos_error = dos::kFileNotFound;
    return nullptr;
  }
  std::unique_ptr<OutputFile> out =
      StartReplacement(&target, dir, on_disk, this, dos_error);
  look_ahead_.CloseLater(std::move(target.pin));
  look_ahead_.CloseLater(target.temporary.DirOnceTaken());
  return out;
}

std::unique_ptr<OutputFile> RealDiskInterface::CreateReplacement(
    const std::string& path, int* dos_error) {
  std::unique_ptr<OutputFile> out;
  if (started_ && started_->path == path) {
    out = std::move(started_->file);
    *dos_error = 0;
  }
  started_.reset();
  if (!out) out = StartListingReplacement(path, dos_error);
  if (out && out->WritesInPlace() && !told_in_place_) {
    told_in_place_ = true;
    Notice(path + " is written in place to keep its owner and group, "
                  "which this run cannot give a new file (and so is every "
                  "such listing of this run)");
  }
  return out;
}

int RealDiskInterface::KeepListingAsBackup(const std::string& listing,
                                           const std::string& backup) {
  started_.reset();
  std::string dir, on_disk, backup_dir, backup_name;
  int dos_error = 0;
  if (!LocateIndexed(listing, &dir, &on_disk, &dos_error) ||
      !LocateIndexed(backup, &backup_dir, &backup_name, &dos_error))
    return dos_error;
  if (backup_dir != dir) return dos::kAccessDenied;
  const int dir_fd = resolver_.DirFd(dir);
  if (dir_fd == AT_FDCWD) return dos::kAccessDenied;
  // The pin the look-ahead made, where nothing was written here since.
  PinnedName target;
  if (!look_ahead_.TakeListingPin(dir, on_disk, dir_fd, &target))
    PinName(dir_fd, on_disk, /*follow_as_kernel=*/false, &target);
  struct ClosePinLater {
    LookAhead& look_ahead;
    PinnedName& target;
    ~ClosePinLater() {
      look_ahead.CloseLater(std::move(target.pin));
      look_ahead.CloseLater(target.temporary.DirOnceTaken());
    }
  } close_pin_later{look_ahead_, target};
  // Only a plain file of one name, in the backup's directory, is linked: a
  // listing a link leads to is replaced beside itself, elsewhere.
  if (!target.pin.valid() || target.owned_dir.valid() ||
      !S_ISREG(target.st.st_mode) || target.st.st_nlink != 1)
    return dos::kAccessDenied;
  auto started = std::make_unique<StartedReplacement>();
  started->path = listing;
  started->file = StartReplacement(&target, dir, on_disk, this, &dos_error);
  if (!started->file) return dos_error;
  // The new content goes into the old file itself: a second name of it
  // would change with it.  The replacement is kept either way.
  const bool in_place = started->file->WritesInPlace();
  started_ = std::move(started);
  if (in_place) return dos::kAccessDenied;
  std::string temp;
  if (LinkBeside(dir_fd, on_disk, &temp, this) != 0) return dos::kAccessDenied;
  // The backup's old content may be what the rename just made in this
  // directory relies on (the CD-ROM areas' shared backup): that rename
  // goes to the disk first.  The rename over the backup's name replaces
  // whatever is there, a link included, never what it points to.
  int err = BeforeEmptying(dir_fd, dir);
  // The rename takes the old backup's last name, and freeing that file's
  // blocks costs more than the rest of the area's calls together: a
  // descriptor of it keeps it until the lane has synced the new name.
  UniqueFd old_backup;
  if (helper_threads_)
    old_backup.reset(
        ::openat(dir_fd, backup_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (err == 0 &&
      ::renameat(dir_fd, temp.c_str(), dir_fd, backup_name.c_str()) != 0)
    err = errno;
  if (err != 0) {
    (void)RemoveAt(dir_fd, temp);
    return DosErrorFromErrno(err);
  }
  NoteCreated(dir, backup_name);
  // No data to wait for, the file's is on the disk from before: only the
  // new name, before the listing's rename relies on it.
  QueueSync(dir, UniqueFd(), UniqueFd(), std::move(old_backup));
  return 0;
}

namespace {

// Whether the account may make and remove names in the directory.
bool DirectoryWritable(int dir_fd) {
  return ::faccessat(dir_fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// The host's form of the read-only attribute, as a replacement sees it.
bool Protected(int dir_fd, const std::string& name, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::faccessat(dir_fd, name.c_str(), W_OK, AT_EACCESS) != 0;
}

}  // namespace

// The steps of OpenForWriting and CreateReplacement up to their first
// change on the disk, each answered as they answer it.
int RealDiskInterface::CheckWrite(const std::string& path, WriteKind kind) {
  std::string dir, on_disk;
  int dos_error = 0;
  if (!LocateFile(path, &dir, &on_disk, &dos_error)) return dos_error;
  const int dir_fd = resolver_.DirFd(dir);
  const std::string at = NameFrom(dir_fd, dir, on_disk);
  if (kind == WriteKind::kReplace) {
    PinnedName target;
    PinName(dir_fd, at, /*follow_as_kernel=*/false, &target);
    if (target.foreign_link) {
      Notice(NotFollowed(path, target.link_owner));
      return dos::kFileNotFound;
    }
    const bool has_old = target.pin.valid();
    if (!has_old && target.error != ENOENT)
      return DosErrorFromErrno(target.error);
    if (has_old && (S_ISDIR(target.st.st_mode) ||
                    Protected(target.dir_fd, target.name, target.st)))
      return dos::kAccessDenied;
    // The new content is written beside, in the directory of the file
    // replaced.
    return DirectoryWritable(target.dir_fd) ? 0 : dos::kAccessDenied;
  }
  struct stat st;
  if (::fstatat(dir_fd, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return DosErrorFromErrno(errno);
    return DirectoryWritable(dir_fd) ? 0 : dos::kAccessDenied;
  }
  // Only a plain file of one name is written into; anything else is
  // refused for appending and made anew by a create.
  if (S_ISREG(st.st_mode) && st.st_nlink == 1)
    return ::faccessat(dir_fd, at.c_str(), W_OK, AT_EACCESS) == 0
               ? 0
               : dos::kAccessDenied;
  if (kind == WriteKind::kAppend) return dos::kAccessDenied;
  return DirectoryWritable(dir_fd) ? 0 : dos::kAccessDenied;
}

void RealDiskInterface::RemoveLeftovers(const std::string& board_dir,
                                        const std::string& name) {
  std::string dir, unused;
  int dos_error = 0;
  if (name.empty() ||
      !resolver_.Locate(board_dir + name, &dir, &unused, &dos_error))
    return;
  // A commit in flight there has a temporary file of its own.
  SettleCommitsIn(dir);
  // The directory read ahead for the area's lookups has told what is there.
  if (const std::vector<std::string>* temporaries =
          look_ahead_.TemporariesIn(dir)) {
    RemoveLeftoversAmong(*temporaries, resolver_.DirFd(dir), dir, name, this);
    return;
  }
  RemoveLeftoversIn(dir, name, this);
}

bool RealDiskInterface::RefusesLink(const std::string& path) {
  std::string dir, on_disk;
  int dos_error = 0;
  if (!LocateFile(path, &dir, &on_disk, &dos_error)) return false;
  const int dir_fd = resolver_.DirFd(dir);
  PinnedName r;
  PinName(dir_fd, NameFrom(dir_fd, dir, on_disk), /*follow_as_kernel=*/false,
          &r);
  return r.foreign_link;
}

int RealDiskInterface::SyncToDisk(const std::string& path) {
  int dos_error = 0;
  std::unique_ptr<InputFile> file = OpenForReading(path, &dos_error);
  if (!file) return dos_error;
  const int fd = static_cast<RealInputFile*>(file.get())->fd();
  if (::fdatasync(fd) != 0) return DosErrorFromErrno(errno);
  if (int err = file->Close()) return err;
  std::string dir, on_disk;
  if (!LocateFile(path, &dir, &on_disk, &dos_error)) return dos_error;
  unsynced_dirs_.erase(dir);
  if (int err = SyncDirectory(resolver_.DirFd(dir), dir, this))
    return DosErrorFromErrno(err);
  return 0;
}

bool RealDiskInterface::LocatePair(const std::string& first,
                                   const std::string& second, std::string* dir,
                                   std::string* first_name,
                                   std::string* second_name, int* dos_error) {
  std::string second_dir;
  if (!LocateFile(first, dir, first_name, dos_error) ||
      !LocateFile(second, &second_dir, second_name, dos_error))
    return false;
  if (second_dir == *dir) return true;
  *dos_error = dos::kAccessDenied;
  return false;
}

int RealDiskInterface::AfterNameChange(int dir_fd, const std::string& dir) {
  unsynced_dirs_.erase(dir);
  const int err = SyncDirectory(dir_fd, dir, this);
  // The descriptor is the index's: it goes with it.
  FilesChangedByOthers();
  return err == 0 ? 0 : DosErrorFromErrno(err);
}

int RealDiskInterface::KeepAlsoAs(const std::string& path,
                                  const std::string& kept) {
  std::string dir, name, kept_name;
  int dos_error = 0;
  if (!LocatePair(path, kept, &dir, &name, &kept_name, &dos_error))
    return dos_error;
  const int dir_fd = resolver_.DirFd(dir);
  const std::string from = NameFrom(dir_fd, dir, name);
  const std::string to = NameFrom(dir_fd, dir, kept_name);
  struct stat st;
  if (::fstatat(dir_fd, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return DosErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return dos::kAccessDenied;
  // A second name left by an earlier run would make the link fail.
  (void)RemoveAt(dir_fd, to);
  if (::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0) {
    // Protected hard links, a file system without links: a copy, whole on
    // the disk before anything relies on it.
    if (int err = CopyFileAt(dir_fd, from, to, st.st_mode)) return err;
  }
  return AfterNameChange(dir_fd, dir);
}

int RealDiskInterface::WriteNote(const std::string& path,
                                 std::string_view bytes) {
  std::string dir, name;
  int dos_error = 0;
  if (!LocateFile(path, &dir, &name, &dos_error)) return dos_error;
  const int dir_fd = resolver_.DirFd(dir);
  const std::string at = NameFrom(dir_fd, dir, name);
  UniqueFd fd(::openat(dir_fd, at.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                       0600));
  if (!fd.valid()) return DosErrorFromErrno(errno);
  int err = WriteAll(fd.get(), bytes);
  if (err == 0 && ::fdatasync(fd.get()) != 0) err = errno;
  if (err == 0 && ::close(fd.release()) != 0) err = errno;
  if (err != 0) {
    (void)RemoveAt(dir_fd, at);
    return DosErrorFromErrno(err);
  }
  return AfterNameChange(dir_fd, dir);
}

int RealDiskInterface::RenameOver(const std::string& from,
                                  const std::string& to) {
  std::string dir, from_name, to_name;
  int dos_error = 0;
  if (!LocatePair(from, to, &dir, &from_name, &to_name, &dos_error))
    return dos_error;
  const int dir_fd = resolver_.DirFd(dir);
  if (::renameat(dir_fd, NameFrom(dir_fd, dir, from_name).c_str(), dir_fd,
                 NameFrom(dir_fd, dir, to_name).c_str()) != 0)
    return DosErrorFromErrno(errno);
  return AfterNameChange(dir_fd, dir);
}

int RealDiskInterface::DeleteFile(const std::string& path) {
  std::string dir, name;
  int dos_error = 0;
  if (!LocateFile(path, &dir, &name, &dos_error)) return dos_error;
  const int dir_fd = resolver_.DirFd(dir);
  const std::string at = NameFrom(dir_fd, dir, name);
  // Freeing a large file's blocks (last night's master list) is the
  // costliest part of removing its last name: a descriptor of it keeps it
  // until a commit lane lets it go.
  UniqueFd held;
  if (helper_threads_)
    held.reset(::openat(dir_fd, at.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (RemoveAt(dir_fd, at) != 0) return DosErrorFromErrno(errno);
  LetGoOnLane(std::move(held));
  return AfterNameChange(dir_fd, dir);
}

bool RealDiskInterface::FileExists(const std::string& path) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return false;
  std::string located, name, on_disk;
  const std::string* dir = LocateForLookup(path, &located, &name);
  struct stat st;
  return dir && resolver_.FindEntry(*dir, name, false, &on_disk, &st);
}

int64_t RealDiskInterface::FileSizeOf(const std::string& path) {
  std::string located, name, on_disk;
  const std::string* dir = LocateForLookup(path, &located, &name);
  if (!dir || name.empty()) return -1;
  struct stat st;
  if (!resolver_.FindEntry(*dir, name, false, &on_disk, &st)) return -1;
  if (!S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t RealDiskInterface::FileModifiedAt(const std::string& path) {
  std::string located, name, on_disk;
  const std::string* dir = LocateForLookup(path, &located, &name);
  if (!dir || name.empty()) return kNoTime;
  struct stat st;
  if (!resolver_.FindEntry(*dir, name, false, &on_disk, &st)) return kNoTime;
  if (!S_ISREG(st.st_mode)) return kNoTime;
  return static_cast<int64_t>(st.st_mtime);
}

std::vector<DiskInterface::HostFile> RealDiskInterface::FilesIn(
    const std::string& board_dir) {
  std::vector<HostFile> files;
  std::string dir;
  int dos_error = 0;
  if (!resolver_.LocateDirectory(board_dir, &dir, &dos_error)) return files;
  SettleCommitsIn(dir);
  DIR* d = ::opendir(DirForOpen(dir));
  if (!d) return files;
  // A link to a file counts as the file, as it does for the board.
  while (struct dirent* e = ::readdir(d)) {
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
      files.push_back({e->d_name, static_cast<int64_t>(st.st_size),
                       static_cast<uint64_t>(st.st_dev),
                       static_cast<uint64_t>(st.st_ino)});
  }
  ::closedir(d);
  std::sort(
      files.begin(), files.end(),
      [](const HostFile& a, const HostFile& b) { return a.name < b.name; });
  return files;
}

void RealDiskInterface::ProbeFilesIn(const std::string& board_dir,
                                     const std::vector<std::string>& names,
                                     std::vector<FileProbe>* results) {
  results->assign(names.size(), FileProbe());
  // A directory that does not end in a separator (the names are then
  // joined to its last part) is probed the ordinary way, and so is a name
  // holding a separator (no listing gives one).  The directory is located
  // as the directory of a name in it.
  std::string dir;
  int dos_error = 0;
  const bool slash = !board_dir.empty() &&
                     (board_dir.back() == '\\' || board_dir.back() == '/');
  if (names.empty() || !slash ||
      !resolver_.LocateDirectory(board_dir, &dir, &dos_error)) {
    ProbeEachFile(board_dir, names, results);
    return;
  }
  SettleCommitsIn(dir);
  std::vector<size_t> now_at;
  if (!look_ahead_.HandOutAnswers(dir, names, results, &now_at)) {
    ProbeNow(board_dir, dir, names, results);
    return;
  }
  if (now_at.empty()) return;
  std::vector<std::string> now_names;
  now_names.reserve(now_at.size());
  for (size_t i : now_at) now_names.push_back(names[i]);
  std::vector<FileProbe> now;
  ProbeNow(board_dir, dir, now_names, &now);
  for (size_t j = 0; j < now_at.size(); ++j) (*results)[now_at[j]] = now[j];
}

void RealDiskInterface::ProbeNow(const std::string& board_dir,
                                 const std::string& dir,
                                 const std::vector<std::string>& names,
                                 std::vector<FileProbe>* results) {
  results->assign(names.size(), FileProbe());
  // Each name's candidates on the disk, worked out here from the
  // directory's index so that the threads only stat().  The candidates
  // point into the index, which nothing drops until they are measured
  // (only the lookups of the names elsewhere, after them, may).
  NameIndex& index = resolver_.IndexOf(dir);
  std::vector<Candidates> probes(names.size());
  std::vector<size_t> elsewhere;
  for (size_t i = 0; i < names.size(); ++i) {
    probes[i] = CandidatesFor(index, names[i]);
    if (!probes[i].first) elsewhere.push_back(i);
  }
  auto probe_with = [&](int dir_fd, size_t p) {
    if (probes[p].first) (*results)[p] = Measure(dir_fd, dir, probes[p]);
  };
  // A few hundred files are measured sooner by this thread alone than by
  // waking the others.
  constexpr size_t kWorthThreads = 256;
  if (probes.size() < kWorthThreads || !look_ahead_.helper_threads()) {
    const int dir_fd = resolver_.DirFd(dir);
    for (size_t p = 0; p < probes.size(); ++p) probe_with(dir_fd, p);
  } else {
    look_ahead_.ProbeSideBySide(dir, probes.size(), probe_with);
  }
  for (size_t i : elsewhere) {
    std::string path = board_dir + names[i];
    FileProbe& result = (*results)[i];
    result.size = FileSizeOf(path);
    result.exists = result.size >= 0 || FileExists(path);
  }
}

void RealDiskInterface::PrepareDirectory(const std::string& board_dir) {
  PrepareLookups(board_dir, std::string(), nullptr, false);
}

void RealDiskInterface::PrepareLookups(const std::string& board_dir,
                                       const std::string& listing_name,
                                       ListingNames names_of, bool replaced) {
  // The helper reads nothing a commit in flight is changing.
  if (!committing_dirs_.empty()) {
    std::string dir, unused;
    int dos_error = 0;
    if (resolver_.Locate(board_dir + "X", &dir, &unused, &dos_error))
      SettleCommitsIn(dir);
  }
  look_ahead_.Prepare(board_dir, listing_name, names_of,
                      replaced && helper_threads_
                          ? TemporaryNameFor(listing_name, this)
                          : std::string());
}

std::string RealDiskInterface::HostPath(const std::string& path) {
  std::string mapped;
  if (!MapBoardPath(path, resolver_.drives(), &mapped)) return "";
  size_t slash = mapped.rfind('/');
  std::string dir_part =
      slash == std::string::npos ? std::string() : mapped.substr(0, slash + 1);
  std::string name =
      slash == std::string::npos ? mapped : mapped.substr(slash + 1);
  std::string dir;
  bool dir_found = resolver_.ResolveDir(dir_part, &dir);
  if (dir_found && !name.empty()) {
    std::string on_disk;
    struct stat st;
    if (resolver_.FindEntry(dir, name, false, &on_disk, &st)) name = on_disk;
  }
  if (name.empty() && !dir.empty() && dir.back() != '/') return dir + "/";
  return JoinPath(dir, name);
}

std::unique_ptr<WorkDirectory> RealDiskInterface::MakeWorkDirectoryBeside(
    const std::string& host_file, int* dos_error) {
  WaitForCommits();
  return MakeHostWorkDirectory(host_file, dos_error);
}

std::string RealDiskInterface::TakeUnmappedDrives() {
  return resolver_.TakeUnmappedDrives();
}

DirectoryLock RealDiskInterface::LockDirectory(const std::string& dir) {
  WaitForCommits();
  std::string host_dir = HostPath(dir);
  if (host_dir.empty()) {
    DirectoryLock none;
    none.state = DirectoryLock::State::kNoDirectory;
    return none;
  }
  return LockHostDirectory(host_dir);
}

void RealDiskInterface::FilesChangedByOthers() {
  WaitForCommits();
  look_ahead_.ForgetDirectories();
  resolver_.Forget();
}

void RealDiskInterface::WroteIn(const std::string& dir,
                                const std::string& name) {
  look_ahead_.WroteIn(dir, name, /*created=*/false);
}

int RealDiskInterface::SyncBeforeRenames(const std::string& dir, UniqueFd data,
                                         UniqueFd new_name_dir) {
  QueueSync(dir, std::move(data), std::move(new_name_dir), UniqueFd());
  return 0;
}

void RealDiskInterface::QueueSync(const std::string& dir, UniqueFd data,
                                  UniqueFd new_name_dir, UniqueFd let_go) {
  // One wait at a time: an earlier one nothing relied on is taken first.
  // Its outcome is told at the rename that relies on it, with or without
  // the helper.
  if (int err = TakePendingSync())
    Notice("a backup in " + dir +
           " could not be synced: " + std::string(std::strerror(err)));
  pending_ = std::make_unique<PendingSync>();
  pending_->data = std::move(data);
  pending_->new_name_dir = std::move(new_name_dir);
  pending_->let_go = std::move(let_go);
  pending_->dir = dir;
  pending_->lane = next_lane_;
  PendingSync* job = pending_.get();
  auto sync = [job] {
    // The descriptors are the job's: closed here once waited for.
    struct CloseAfter {
      PendingSync* job;
      ~CloseAfter() {
        job->data.reset();
        job->new_name_dir.reset();
        job->let_go.reset();
      }
    } close_after{job};
    while (job->data.valid()) {
      if (::fdatasync(job->data.get()) == 0) break;
      if (errno == EINTR) continue;
      job->error = errno;
      return;
    }
    // A new name without data (a second name of a file on the disk) is
    // synced through its directory's path.
    const int dir_fd = job->new_name_dir.valid() ? job->new_name_dir.get()
                       : job->data.valid()       ? -1
                                                 : AT_FDCWD;
    if (dir_fd == -1) return;
    QuietTracker quiet;
    job->error = SyncDirectory(dir_fd, job->dir, &quiet);
    job->directory_unsupported = quiet.unsupported;
  };
  if (!helper_threads_) {
    sync();
    return;
  }
  // Posted with its listing's commit, ahead of it in one job, so that the
  // lane is woken once for both; or alone when something waits for it
  // first (TakePendingSync).
  job->sync = std::move(sync);
}

void RealDiskInterface::StartWriteBack(UniqueFd fd, int64_t offset,
                                       int64_t length) {
  if (!helper_threads_ || !fd.valid()) return;
  SpareLane().Post([fd = std::make_shared<UniqueFd>(std::move(fd)), offset,
                    length] {
    (void)::sync_file_range(fd->get(), static_cast<off_t>(offset),
                            static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
  });
}

void RealDiskInterface::LetGoOnLane(UniqueFd fd) {
  if (!fd.valid()) return;
  SpareLane().Post(
      [fd = std::make_shared<UniqueFd>(std::move(fd))] { fd->reset(); });
}

BackgroundThread& RealDiskInterface::SpareLane() {
  // Half the lanes away from the next commit's, so that it waits for none
  // of this.
  return Lane((next_lane_ + kCommitLanes / 2) % kCommitLanes);
}

BackgroundThread& RealDiskInterface::Lane(size_t lane) {
  if (lanes_.empty())
    for (size_t i = 0; i < kCommitLanes; ++i)
      lanes_.push_back(std::make_unique<BackgroundThread>());
  return *lanes_[lane];
}

void RealDiskInterface::HandOverCommit(const void* tag, int dir_fd,
                                       const std::string& dir,
                                       std::function<int(int)> work,
                                       std::function<void(int)> finish) {
  if (!helper_threads_) {
    finish(work(BeforeRename(dir_fd, dir)));
    return;
  }
  // The backup's wait is ahead of the commit in its lane's queue, so its
  // outcome is known when the commit runs; so is a sync of the directory
  // kept for later, done there first.  The areas' commits share the lanes
  // out, so that the disk waits of a few areas overlap.
  auto commit = std::make_unique<CommitInFlight>();
  commit->tag = tag;
  commit->backup = std::move(pending_);
  commit->dir = dir;
  commit->finish = std::move(finish);
  const size_t lane = commit->backup ? commit->backup->lane : next_lane_;
  next_lane_ = (lane + 1) % kCommitLanes;
  const bool sync_dir_first = unsynced_dirs_.erase(dir) > 0;
  CommitInFlight* job = commit.get();
  std::function<void()> backup_sync;
  if (job->backup) backup_sync = std::exchange(job->backup->sync, nullptr);
  auto run = [this, job, dir_fd, sync_dir_first, work = std::move(work),
              backup_sync = std::move(backup_sync)] {
    if (backup_sync) backup_sync();
    int before = job->backup ? job->backup->error : 0;
    bool unsupported = false;
    if (before == 0 && sync_dir_first) {
      QuietTracker quiet;
      before = SyncDirectory(dir_fd, job->dir, &quiet);
      unsupported = quiet.unsupported;
    }
    const int result = work(before);
    std::lock_guard<std::mutex> lock(commits_mutex_);
    job->directory_unsupported = unsupported;
    job->result = result;
    job->done = true;
    commit_done_.notify_all();
  };
  ++committing_dirs_[dir];
  in_flight_.push_back(std::move(commit));
  Lane(lane).Post(std::move(run));
}

void RealDiskInterface::WaitForCommit(const void* tag) {
  // Taken in the order handed over, up to the one asked for.
  bool found = false;
  for (const std::unique_ptr<CommitInFlight>& commit : in_flight_)
    found = found || commit->tag == tag;
  while (found && !in_flight_.empty()) {
    std::unique_ptr<CommitInFlight> commit = std::move(in_flight_.front());
    in_flight_.pop_front();
    {
      std::unique_lock<std::mutex> lock(commits_mutex_);
      commit_done_.wait(lock, [&commit] { return commit->done; });
    }
    auto dir = committing_dirs_.find(commit->dir);
    if (dir != committing_dirs_.end() && --dir->second == 0)
      committing_dirs_.erase(dir);
    if (commit->backup && commit->backup->directory_unsupported)
      DirectorySyncUnsupported(commit->backup->dir);
    if (commit->directory_unsupported) DirectorySyncUnsupported(commit->dir);
    commit->finish(commit->result);
    if (commit->tag == tag) return;
  }
}

void RealDiskInterface::WaitForCommits() {
  if (!in_flight_.empty()) WaitForCommit(in_flight_.back()->tag);
}

void RealDiskInterface::SettleCommitsIn(const std::string& dir) {
  if (!committing_dirs_.empty() && committing_dirs_.count(dir) != 0)
    WaitForCommits();
}

int RealDiskInterface::TakePendingSync() {
  if (!pending_) return 0;
  if (pending_->sync)
    Lane(pending_->lane).Post(std::exchange(pending_->sync, nullptr));
  if (!lanes_.empty()) Lane(pending_->lane).Wait();
  std::unique_ptr<PendingSync> done = std::move(pending_);
  if (done->directory_unsupported) DirectorySyncUnsupported(done->dir);
  return done->error;
}

int RealDiskInterface::SyncIfKept(int dir_fd, const std::string& dir) {
  if (unsynced_dirs_.erase(dir) == 0) return 0;
  return SyncDirectory(dir_fd, dir, this);
}

int RealDiskInterface::BeforeRename(int dir_fd, const std::string& dir) {
  if (int err = TakePendingSync()) return err;
  return SyncIfKept(dir_fd, dir);
}

int RealDiskInterface::AfterRename(int dir_fd, const std::string& dir,
                                   bool own_dir) {
  if (!own_dir) return SyncDirectory(dir_fd, dir, this);
  unsynced_dirs_.insert(dir);
  // The names wait in batches: a board of many areas would otherwise keep
  // one for every area until the end.
  if (unsynced_dirs_.size() >= kUnsyncedDirsBatch) SyncUnsyncedDirs();
  return 0;
}

void RealDiskInterface::SyncUnsyncedDirs() {
  std::set<std::string> dirs;
  dirs.swap(unsynced_dirs_);
  if (!helper_threads_ || dirs.size() < 2) {
    for (const std::string& dir : dirs)
      if (int err = SyncDirectory(AT_FDCWD, dir, this))
        Notice("the new names in " + dir +
               " could not be synced: " + std::string(std::strerror(err)));
    return;
  }
  // Each sync waits for the disk on its own: shared out over the commit
  // lanes they overlap, and this thread waits for them all at once.  What
  // they find is told here, in the order of the names.
  struct DirectorySync {
    std::string dir;
    int error = 0;
    bool unsupported = false;
  };
  std::vector<DirectorySync> syncs(dirs.size());
  size_t i = 0;
  for (const std::string& dir : dirs) {
    DirectorySync* job = &syncs[i];
    job->dir = dir;
    Lane(i++ % kCommitLanes).Post([job] {
      QuietTracker quiet;
      job->error = SyncDirectory(AT_FDCWD, job->dir, &quiet);
      job->unsupported = quiet.unsupported;
    });
  }
  for (size_t lane = 0; lane < kCommitLanes; ++lane) Lane(lane).Wait();
  for (const DirectorySync& job : syncs) {
    if (job.unsupported) DirectorySyncUnsupported(job.dir);
    if (job.error != 0)
      Notice("the new names in " + job.dir +
             " could not be synced: " + std::string(std::strerror(job.error)));
  }
}

int RealDiskInterface::BeforeEmptying(int dir_fd, const std::string& dir) {
  return SyncIfKept(dir_fd, dir);
}

std::string RealDiskInterface::UnforeseeableLetters() {
  if (random_used_ + kUnforeseeableBytes > sizeof(random_bytes_)) {
    if (::getrandom(random_bytes_, sizeof(random_bytes_), 0) !=
        static_cast<ssize_t>(sizeof(random_bytes_)))
      return WriteTracker::UnforeseeableLetters();
    random_used_ = 0;
  }
  std::string letters = LettersFrom(random_bytes_ + random_used_);
  random_used_ += kUnforeseeableBytes;
  return letters;
}

void RealDiskInterface::SyncNewNames() {
  WaitForCommits();
  if (int err = TakePendingSync())
    Notice("a backup could not be synced: " + std::string(std::strerror(err)));
  SyncUnsyncedDirs();
}

void RealDiskInterface::DirectorySyncUnsupported(const std::string& dir) {
  if (told_no_directory_sync_) return;
  told_no_directory_sync_ = true;
  Notice("the file system of " + dir +
         " cannot sync a directory: a new name there is on the disk when "
         "the file system puts it there (and so is every such name of this "
         "run)");
}

void RealDiskInterface::NoteCreated(const std::string& dir,
                                    const std::string& name) {
  look_ahead_.WroteIn(dir, name, /*created=*/true);
  resolver_.NoteCreated(dir, name);
}

}  // namespace vantrel
