#include "files/real_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "files/board_paths.h"
#include "support/format.h"
#include "support/status.h"

namespace vantrel {

namespace {

// Waits until a file's data, and the size and blocks that reach it, are
// on the disk: what a rename or a later step relies on.
bool WrittenToDisk(int fd) {
  for (;;) {
    if (::fdatasync(fd) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// The DOS error of a failed close(), 0 for none.
int DosErrorOfClose(int close_errno) {
  return close_errno == 0 ? 0 : DosErrorFromErrno(close_errno);
}

// The temporary files of a replacement of `target`: the target's name,
// then this program's mark and a part no other program can foresee.
constexpr std::string_view kTempMark = ".vantrel-";

std::string TempPrefix(const std::string& target) {
  return "." + target + std::string(kTempMark);
}

}  // namespace

std::string TemporaryNameFor(const std::string& target, WriteTracker* tracker) {
  return TempPrefix(target) + tracker->UnforeseeableLetters();
}

namespace {

// Whether `entry` is a temporary file of a replacement of `target`, in the
// name's letter case or another.
bool IsLeftoverOf(std::string_view entry, const std::string& target) {
  const size_t prefix = 1 + target.size() + kTempMark.size();
  if (entry.size() <= prefix || entry[0] != '.') return false;
  if (!SameIgnoringAsciiCase(entry.substr(1, target.size()), target))
    return false;
  return entry.substr(1 + target.size(), kTempMark.size()) == kTempMark;
}

// Six letters or digits from the system's random source, as mkstemp uses.
std::string RandomPart() {
  unsigned char bytes[kUnforeseeableBytes] = {};
  if (::getrandom(bytes, sizeof(bytes), 0) !=
      static_cast<ssize_t>(sizeof(bytes))) {
    // Unforeseeable enough as a fallback: the O_EXCL create still never
    // takes over a name that is there.
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                        (static_cast<unsigned long>(::getpid()) << 16);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005UL + 1442695040888963407UL;
    }
  }
  return LettersFrom(bytes);
}

// Whether an existing file is protected against being created anew, as a
// read-only file is on DOS: none of its write permission bits is set, or
// the running user could not open it for writing.  The rename that
// replaces a file needs only the directory's permissions, so the file's
// own are asked here.
bool IsProtected(const PinnedName& target) {
  if ((target.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  if (target.write_access >= 0) return target.write_access != 0;
  return ::faccessat(target.dir_fd, target.name.c_str(), W_OK, AT_EACCESS) != 0;
}

// Copies the first `size` bytes of `from` over the start of `to` and cuts
// `to` there.  0 or the errno.
int CopyOver(int from, int64_t size, int to) {
  char block[65536];
  int64_t at = 0;
  while (at < size) {
    const ssize_t n =
        ::pread(from, block, sizeof(block), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
      const ssize_t w =
          ::pwrite(to, block + done, static_cast<size_t>(n) - done,
                   static_cast<off_t>(at) + static_cast<off_t>(done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += static_cast<size_t>(w);
    }
    at += n;
  }
  if (::ftruncate(to, static_cast<off_t>(size)) != 0) return errno;
  return WrittenToDisk(to) ? 0 : errno;
}

// A name nobody can foresee beside `target` in the directory open as
// `dir_fd`, made with O_EXCL: whatever another account put in the
// directory is never opened or written into.  Invalid, with errno, when
// none can be made.
UniqueFd MakeTemporary(int dir_fd, const std::string& target, std::string* temp,
                       WriteTracker* tracker) {
  UniqueFd fd;
  for (int tries = 0; !fd.valid() && tries < 100; ++tries) {
    *temp = TemporaryNameFor(target, tracker);
    // Read back too, when it is copied into the old file.
    fd.reset(::openat(dir_fd, temp->c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666));
    if (!fd.valid() && errno != EEXIST) break;
  }
  return fd;
}

class RealOutputFile : public OutputFile {
 public:
  // `new_name_dir`, when it holds one, is the directory in which the file
  // was made anew: its new name is on the disk only once that is synced.
  RealOutputFile(UniqueFd fd, std::string dir, std::string name,
                 WriteTracker* tracker, UniqueFd new_name_dir)
      : fd_(std::move(fd)),
        dir_(std::move(dir)),
        name_(std::move(name)),
        tracker_(tracker),
        new_name_dir_(std::move(new_name_dir)) {}

  int Write(std::string_view bytes) override {
    if (!fd_.valid()) return dos::kWriteFailure;
    tracker_->WroteIn(dir_, name_);
    return WriteAll(fd_.get(), bytes) == 0 ? 0 : dos::kWriteFailure;
  }

  int Sync() override {
    if (!fd_.valid()) return dos::kWriteFailure;
    UniqueFd data(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    if (!data.valid()) return DosErrorFromErrno(errno);
    if (int err = tracker_->SyncBeforeRenames(dir_, std::move(data),
                                              std::move(new_name_dir_)))
      return DosErrorFromErrno(err);
    return 0;
  }

  int Close() override { return DosErrorOfClose(fd_.Close()); }

 private:
  UniqueFd fd_;
  std::string dir_;   // the host directory the file is in
  std::string name_;  // its name there
  WriteTracker* tracker_;
  UniqueFd new_name_dir_;
};

// A replacement: the new content goes into a temporary file beside the
// target, which rename() puts in the target's place once it is complete.
// rename() replaces the name atomically, so whenever the program stops the
// target is either the old file or the complete new one.
//
// When the new file cannot be given the old one's owner and group (a run
// by a member of the board's group, not its owner), the complete content
// is copied into the old file instead, which keeps both: the board's own
// account must go on adding uploads to its listings.
// A listing's replacement holds its first bytes, up to this many (the
// whole listing of most areas), for its commit to write: where that is
// on a commit lane, the writes are off the pass's thread.  The files
// made beside (the bulletins, many open at once) write as they go.
constexpr size_t kMostUnwrittenOfAListing = 32 << 10;

class ReplacementFile : public OutputFile {
 public:
  // `target_dir_fd` is the directory of `target`, the file replaced: the
  // listing's name, or the file a link there names.  `dir` and `name` are
  // the listing's own host directory and name, for the tracker.
  // `in_place_fd`, when it holds one, is the old file open for writing in
  // place.
  ReplacementFile(UniqueFd fd, UniqueFd target_dir_fd, std::string target,
                  std::string temp, bool has_old, mode_t old_mode,
                  UniqueFd in_place_fd, std::string dir, std::string name,
                  WriteTracker* tracker, bool own_dir, size_t most_unwritten)
      : fd_(std::move(fd)),
        target_dir_fd_(std::move(target_dir_fd)),
        target_(std::move(target)),
        temp_(std::move(temp)),
        has_old_(has_old),
        old_mode_(old_mode),
        in_place_fd_(std::move(in_place_fd)),
        dir_(std::move(dir)),
        name_(std::move(name)),
        tracker_(tracker),
        own_dir_(own_dir),
        most_unwritten_(most_unwritten) {}

  // The old file open in place is closed before the target's directory;
  // a commit handed over is waited for first.
  ~ReplacementFile() override {
    if (handed_ && !finished_) tracker_->WaitForCommit(this);
    Abandon();
  }

  int Write(std::string_view bytes) override {
    if (handed_ || !fd_.valid() || failed_) return dos::kWriteFailure;
    tracker_->WroteIn(dir_, temp_);
    size_ += static_cast<int64_t>(bytes.size());
    // A small listing's bytes wait here and are written by the commit,
    // off the caller's thread; nothing reads the temporary file before.
    if (!in_place_fd_.valid() && !wrote_through_ &&
        unwritten_.size() + bytes.size() <= most_unwritten_) {
      unwritten_.append(bytes);
      return 0;
    }
    wrote_through_ = true;
    if (WriteUnwritten() != 0 || WriteAll(fd_.get(), bytes) != 0) {
      failed_ = true;
      return dos::kWriteFailure;
    }
    // A large file (the master list) is on its way to the disk while the
    // rest is written, so that its commit has the last part to wait for.
    if (size_ - written_back_ >= kWriteBackBytes) {
      tracker_->StartWriteBack(UniqueFd(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0)),
                               written_back_, size_ - written_back_);
      written_back_ = size_;
    }
    return 0;
  }

  void CloseInBackground() override {
    if (!closed_ && !handed_ && !in_place_fd_.valid()) HandOver();
  }

  int Close() override {
    if (closed_) return close_result_;
    if (in_place_fd_.valid()) {
      closed_ = true;
      close_result_ = CommitInPlace();
      return close_result_;
    }
    if (!handed_) HandOver();
    if (!finished_) tracker_->WaitForCommit(this);
    closed_ = true;
    return close_result_;
  }

  bool WritesInPlace() const override { return in_place_fd_.valid(); }

 private:
  // The tracker runs the steps on the disk when what they rely on is done
  // (on a helper thread, or at once), and tells the outcome here.
  void HandOver() {
    handed_ = true;
    if (!fd_.valid() || failed_) {
      Abandon();
      finished_ = true;
      close_result_ = dos::kWriteFailure;
      return;
    }
    tracker_->HandOverCommit(
        this, target_dir_fd_.get(), dir_,
        [this](int before_error) { return CommitOnDisk(before_error); },
        [this](int result) { Finished(result); });
  }

  // Touches only the replacement's own descriptors and names: it may run
  // on the tracker's helper thread.  `before_error` is the outcome of what
  // the rename relies on (the backup).
  int CommitOnDisk(int before_error) {
    if (WriteUnwritten() != 0) {
      Abandon();
      return dos::kWriteFailure;
    }
    // The owner was given when the file was made (a change of owner may
    // clear mode bits, so the mode comes after it).
    if (has_old_ && ::fchmod(fd_.get(), old_mode_ & 07777) != 0) {
      int err = DosErrorFromErrno(errno);
      Abandon();
      return err;
    }
    // The new content must be on the disk before its name replaces the old
    // file: no file system promises to keep a rename behind the data of the
    // file renamed, and a power cut could otherwise leave an empty or cut
    // listing under the old name.  A failed wait gives the new content up,
    // and so does a failed wait for what the new name relies on.
    if (!WrittenToDisk(fd_.get()) || before_error != 0) {
      Abandon();
      return dos::kWriteFailure;
    }
    const int close_errno = fd_.Close();
    if (close_errno != 0) {
      tracker_->RemoveAt(target_dir_fd_.get(), temp_);
      return DosErrorFromErrno(close_errno);
    }
    if (::renameat(target_dir_fd_.get(), temp_.c_str(), target_dir_fd_.get(),
                   target_.c_str()) != 0) {
      int err = DosErrorFromErrno(errno);
      tracker_->RemoveAt(target_dir_fd_.get(), temp_);
      return err;
    }
    return 0;
  }

  // Back on the tracker's own thread, once the steps on the disk are done.
  void Finished(int result) {
    finished_ = true;
    close_result_ = result;
    if (result != 0) return;
    tracker_->NoteCreated(dir_, name_);
    // The rename itself is on the disk only once its directory is: the
    // tracker syncs it before what relies on it (the next CD-ROM area's
    // backup in the same directory, the end of the run).  The new file is
    // in place either way.
    if (int err = tracker_->AfterRename(target_dir_fd_.get(), dir_, own_dir_))
      close_result_ = DosErrorFromErrno(err);
  }

  // The old file is overwritten only once the new content is complete in
  // the temporary file, so a failed write leaves it as it was.
  int CommitInPlace() {
    if (!fd_.valid() || failed_ || WriteUnwritten() != 0) {
      Abandon();
      return dos::kWriteFailure;
    }
    // The backup is on the disk before the first byte of the old file is
    // overwritten.
    int err = tracker_->BeforeRename(target_dir_fd_.get(), dir_);
    if (err == 0) err = CopyOver(fd_.get(), size_, in_place_fd_.get());
    Abandon();
    const int close_errno = in_place_fd_.Close();
    if (err != 0) return DosErrorFromErrno(err);
    return DosErrorOfClose(close_errno);
  }

  // 0 or the errno of writing what waits.
  int WriteUnwritten() {
    if (unwritten_.empty()) return 0;
    const int err = WriteAll(fd_.get(), unwritten_);
    std::string().swap(unwritten_);
    return err;
  }

  void Abandon() {
    if (!fd_.valid()) return;
    fd_.reset();
    tracker_->RemoveAt(target_dir_fd_.get(), temp_);
  }

  UniqueFd fd_;
  UniqueFd target_dir_fd_;
  std::string target_;  // the target's name in its directory
  std::string temp_;    // the temporary file's name there
  bool has_old_;
  mode_t old_mode_;
  UniqueFd in_place_fd_;
  std::string dir_;
  std::string name_;
  WriteTracker* tracker_;
  bool own_dir_;  // the target is in `dir_`, not where a link led
  int64_t size_ = 0;
  // Held for the commit: at most `most_unwritten_` bytes; a larger file
  // is written as it comes.
  size_t most_unwritten_;
  std::string unwritten_;
  static constexpr int64_t kWriteBackBytes = 4 << 20;
  int64_t written_back_ = 0;  // the bytes StartWriteBack was told of
  bool wrote_through_ = false;
  bool failed_ = false;
  bool closed_ = false;
  bool handed_ = false;    // the commit is the tracker's
  bool finished_ = false;  // and its outcome is known
  int close_result_ = 0;
};

}  // namespace

int CopyFileAt(int dir_fd, const std::string& from, const std::string& to,
               mode_t mode) {
  UniqueFd in(
      ::openat(dir_fd, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in.valid()) return DosErrorFromErrno(errno);
  UniqueFd out(::openat(dir_fd, to.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        mode & 07777));
  if (!out.valid()) return DosErrorFromErrno(errno);
  int err = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) err = errno;
      break;
    }
    err =
        WriteAll(out.get(), std::string_view(buffer, static_cast<size_t>(got)));
    if (err != 0) break;
  }
  if (err == 0 && ::fdatasync(out.get()) != 0) err = errno;
  if (err == 0 && ::close(out.release()) != 0) err = errno;
  if (err != 0) {
    ::unlinkat(dir_fd, to.c_str(), 0);
    return DosErrorFromErrno(err);
  }
  return 0;
}

int WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

int RealInputFile::Size(int64_t* size) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return DosErrorFromErrno(errno);
  *size = static_cast<int64_t>(st.st_size);
  return 0;
}

int RealInputFile::Read(char* buffer, size_t n, size_t* got) {
  const int err = ReadAt(offset_, buffer, n, got);
  offset_ += static_cast<int64_t>(*got);
  return err;
}

int RealInputFile::Seek(int64_t offset) {
  if (offset < 0) return DosErrorFromErrno(EINVAL);
  offset_ = offset;
  return 0;
}

int RealInputFile::ReadAt(int64_t offset, char* buffer, size_t n, size_t* got) {
  *got = 0;
  while (*got < n) {
    ssize_t r = ::pread(fd_, buffer + *got, n - *got,
                        static_cast<off_t>(offset) + static_cast<off_t>(*got));
    if (r < 0) {
      if (errno == EINTR) continue;
      // A failing disk is a read error, not the write failure that
      // DosErrorFromErrno gives for EIO.
      return errno == EIO ? dos::kShortRead : DosErrorFromErrno(errno);
    }
    if (r == 0) break;  // end of file
    *got += static_cast<size_t>(r);
    // A regular file reads short only at its end: where that is where the
    // size said, it is not asked again.
    if (*got < n && known_size_ >= 0 &&
        offset + static_cast<int64_t>(*got) >= known_size_)
      break;
  }
  return 0;
}

int RealInputFile::Close() {
  if (!owned_.valid()) return 0;
  fd_ = -1;
  return DosErrorOfClose(owned_.Close());
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::unique_ptr<OutputFile> OpenOutputFile(
    int dir_fd, const std::string& at, bool truncate, const std::string& dir,
    const std::string& on_disk, WriteTracker* tracker, int* dos_error) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                    (truncate ? 0 : O_APPEND);
  // No O_TRUNC: what is there is looked at before anything of it is lost.
  // A file that is there is opened as it is; one that is not is made, and
  // its name is then new in the directory.
  bool made = false;
  UniqueFd fd(::openat(dir_fd, at.c_str(), flags));
  for (int tries = 0; !fd.valid() && errno == ENOENT && tries < 3; ++tries) {
    fd.reset(::openat(dir_fd, at.c_str(), flags | O_CREAT | O_EXCL, 0666));
    made = fd.valid();
    if (!fd.valid() && errno == EEXIST)
      fd.reset(::openat(dir_fd, at.c_str(), flags));
  }
  bool plain = fd.valid();
  if (!fd.valid() && errno != ELOOP && errno != ENXIO) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  struct stat st;
  if (fd.valid() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
                     st.st_nlink > 1)) {
    fd.reset();
    plain = false;
  }
  if (!plain) {
    if (!truncate) {
      *dos_error = dos::kAccessDenied;
      return nullptr;
    }
    if (tracker->RemoveAt(dir_fd, at) != 0) {
      *dos_error = DosErrorFromErrno(errno);
      return nullptr;
    }
    fd.reset(::openat(dir_fd, at.c_str(), flags | O_CREAT | O_EXCL, 0666));
    if (!fd.valid()) {
      *dos_error = DosErrorFromErrno(errno);
      return nullptr;
    }
    made = true;
  } else if (truncate) {
    // What is emptied here may be what a rename just put in the directory
    // relies on (the CD-ROM areas' shared backup): that rename goes to the
    // disk first.
    if (int err = tracker->BeforeEmptying(dir_fd, dir)) {
      *dos_error = DosErrorFromErrno(err);
      return nullptr;
    }
    if (::ftruncate(fd.get(), 0) != 0) {
      *dos_error = DosErrorFromErrno(errno);
      return nullptr;
    }
  }
  tracker->NoteCreated(dir, on_disk);
  // The directory, for a sync of the new name; the layer's kept
  // descriptor may be closed meanwhile.
  UniqueFd new_name_dir;
  if (made)
    new_name_dir.reset(
        dir_fd == AT_FDCWD
            ? ::open(DirForOpen(dir), O_PATH | O_DIRECTORY | O_CLOEXEC)
            : ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
  *dos_error = 0;
  return std::make_unique<RealOutputFile>(std::move(fd), dir, on_disk, tracker,
                                          std::move(new_name_dir));
}

int WriteTracker::SyncBeforeRenames(const std::string& dir, UniqueFd data,
                                    UniqueFd new_name_dir) {
  if (!WrittenToDisk(data.get())) return errno;
  if (new_name_dir.valid()) return SyncDirectory(new_name_dir.get(), dir, this);
  return 0;
}

std::string WriteTracker::UnforeseeableLetters() { return RandomPart(); }

std::string LettersFrom(const unsigned char* bytes) {
  static const char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string part;
  for (size_t i = 0; i < kUnforeseeableBytes; ++i)
    part += kLetters[bytes[i] % 62];
  return part;
}

int WriteTracker::AfterRename(int dir_fd, const std::string& dir,
                              bool own_dir) {
  (void)own_dir;
  return SyncDirectory(dir_fd, dir, this);
}

int SyncDirectory(int dir_fd, const std::string& dir, WriteTracker* tracker) {
  UniqueFd fd(dir_fd == AT_FDCWD
                  ? ::open(DirForOpen(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                  : ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  while (::fsync(fd.get()) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL) return errno;
    // A file system that cannot sync a directory keeps its names as it
    // keeps them; there is nothing more to wait for.
    if (tracker) tracker->DirectorySyncUnsupported(dir);
    break;
  }
  return 0;
}

std::unique_ptr<OutputFile> StartReplacement(PinnedName* target,
                                             const std::string& dir,
                                             const std::string& on_disk,
                                             WriteTracker* tracker,
                                             int* dos_error) {
  const bool has_old = target->pin.valid();
  if (!has_old && target->error != ENOENT) {
    *dos_error = DosErrorFromErrno(target->error);
    return nullptr;
  }
  if (has_old && (S_ISDIR(target->st.st_mode) || IsProtected(*target))) {
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }
  // The replacement's own directory descriptor: the layer's kept ones may
  // be closed while it is written.
  const bool own_dir = !target->owned_dir.valid();
  UniqueFd target_dir_fd;
  if (target->owned_dir.valid()) {
    target_dir_fd = std::move(target->owned_dir);
  } else if (target->dir_copy.valid()) {
    target_dir_fd = std::move(target->dir_copy);
  } else if (target->dir_fd == AT_FDCWD) {
    target_dir_fd.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  } else {
    target_dir_fd.reset(::fcntl(target->dir_fd, F_DUPFD_CLOEXEC, 0));
  }
  if (!target_dir_fd.valid()) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  // The look-ahead may have made it already, beside the pinned listing.
  std::string temp;
  UniqueFd fd =
      target->temporary.valid() && own_dir
          ? target->temporary.Take(&temp)
          : MakeTemporary(target_dir_fd.get(), target->name, &temp, tracker);
  if (!fd.valid()) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  tracker->WroteIn(dir, temp);
  UniqueFd in_place_fd;
  bool mode_given = false;
  if (has_old) {
    // Owner and group as the old file's; a user that may not give them
    // keeps its own, and the content then goes into the old file itself.
    // Where nobody can set owners and they are equal already (a DOS
    // emulator's mount), the rename stays.
    // The owners a new file gets are most often the old one's already.
    struct stat made;
    auto owners_as_old = [&] {
      return ::fstat(fd.get(), &made) == 0 &&
             made.st_uid == target->st.st_uid &&
             made.st_gid == target->st.st_gid;
    };
    bool same_owners = owners_as_old();
    if (!same_owners) {
      // A failure is no error: the owners are compared again.
      (void)::fchown(fd.get(), target->st.st_uid, target->st.st_gid);
      same_owners = owners_as_old();
    }
    // The mode is given at Close(), after any change of owner (which may
    // clear mode bits), unless the new file has it already.
    if (same_owners && (made.st_mode & 07777) == (target->st.st_mode & 07777))
      mode_given = true;
    // Only a plain file of one name is written into.
    if (!same_owners && S_ISREG(target->st.st_mode) &&
        target->st.st_nlink == 1) {
      in_place_fd.reset(OpenPinned(*target, O_WRONLY));
      if (!in_place_fd.valid()) {
        *dos_error = DosErrorFromErrno(errno);
        fd.reset();
        tracker->RemoveAt(target_dir_fd.get(), temp);
        return nullptr;
      }
    }
  }
  *dos_error = 0;
  return std::make_unique<ReplacementFile>(
      std::move(fd), std::move(target_dir_fd), target->name, temp,
      has_old && !mode_given, target->st.st_mode, std::move(in_place_fd), dir,
      on_disk, tracker, own_dir, kMostUnwrittenOfAListing);
}

std::unique_ptr<OutputFile> StartFileBeside(int dir_fd, const std::string& dir,
                                            const std::string& on_disk,
                                            WriteTracker* tracker,
                                            int* dos_error) {
  UniqueFd target_dir_fd(
      dir_fd == AT_FDCWD
          ? ::open(DirForOpen(dir), O_PATH | O_DIRECTORY | O_CLOEXEC)
          : ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
  if (!target_dir_fd.valid()) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  // A link or anything else at the name is replaced by the new file, as
  // Create makes such a name anew; a regular file's mode is kept.
  struct stat old;
  const bool exists = ::fstatat(target_dir_fd.get(), on_disk.c_str(), &old,
                                AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }
  const bool has_old = exists && S_ISREG(old.st_mode);
  std::string temp;
  UniqueFd fd = MakeTemporary(target_dir_fd.get(), on_disk, &temp, tracker);
  if (!fd.valid()) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  tracker->WroteIn(dir, temp);
  *dos_error = 0;
  return std::make_unique<ReplacementFile>(
      std::move(fd), std::move(target_dir_fd), on_disk, temp, has_old,
      has_old ? old.st_mode : mode_t{0}, UniqueFd(), dir, on_disk, tracker,
      /*own_dir=*/true, /*most_unwritten=*/0);
}

int LinkBeside(int dir_fd, const std::string& name, std::string* temp,
               WriteTracker* tracker) {
  for (int tries = 0; tries < 100; ++tries) {
    *temp = TempPrefix(name) + tracker->UnforeseeableLetters();
    if (::linkat(dir_fd, name.c_str(), dir_fd, temp->c_str(), 0) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

bool LooksLikeTemporary(std::string_view entry) {
  return !entry.empty() && entry[0] == '.' &&
         entry.find(kTempMark) != std::string_view::npos;
}

void RemoveLeftoversAmong(const std::vector<std::string>& entries, int dir_fd,
                          const std::string& dir, const std::string& name,
                          WriteTracker* tracker) {
  for (const std::string& entry : entries)
    if (IsLeftoverOf(entry, name))
      (void)tracker->RemoveAt(
          dir_fd, dir_fd == AT_FDCWD ? JoinPath(dir, entry) : entry);
}

void RemoveLeftoversIn(const std::string& dir, const std::string& name,
                       WriteTracker* tracker) {
  UniqueFd fd(::open(DirForOpen(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return;
  std::vector<std::string> leftovers;
  alignas(8) char buffer[32768];
  for (;;) {
    const long got =
        ::syscall(SYS_getdents64, fd.get(), buffer, sizeof(buffer));
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      if (IsLeftoverOf(entry->d_name, name))
        leftovers.emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  // The names themselves go, links included, never what they point to;
  // one that cannot be removed (another account's, in a sticky
  // directory) is left, and no longer in the way.
  for (const std::string& leftover : leftovers)
    (void)tracker->RemoveAt(fd.get(), leftover);
}

}  // namespace vantrel
