#include "support/real_disk_interface.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <list>
#include <unordered_map>
#include <utility>

#include "support/name_index.h"
#include "support/status.h"
#include "support/work_directory.h"
#include "support/worker_pool.h"

namespace vantrel {

namespace {

// Joins a host directory ("" for the current directory) and a name.
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The name under which a host directory is opened.
const char* DirForOpen(const std::string& dir) {
  return dir.empty() ? "." : dir.c_str();
}

// Whether a name holds no small letter and no byte from 80h up: no other
// host name for it is preferred to it (see name_index.h).
bool InPlainCapitals(const std::string& name) {
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Writes every byte, going on after EINTR and partial writes.  Returns 0 or
// the errno of the failed write.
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

// Writes a file's data to the disk and waits until it is there (see the
// replacement's commit for why that is enough).  Falls back to fsync()
// where sync_file_range() is not available.
bool WrittenToDisk(int fd) {
  if (::sync_file_range(fd, 0, 0,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                            SYNC_FILE_RANGE_WAIT_AFTER) == 0)
    return true;
  if (errno != ENOSYS && errno != EINVAL && errno != ESPIPE) return false;
  return ::fsync(fd) == 0;
}

// Where a name in a directory leads.  A run as root follows a link only
// when root owns it (another account's link in a directory it can write
// could point anywhere); any other run follows what its rights allow.
// What is found is pinned by an O_PATH descriptor, so that what was checked
// is what gets opened.
struct Resolved {
  Resolved() = default;
  Resolved(const Resolved&) = delete;
  Resolved& operator=(const Resolved&) = delete;
  ~Resolved() {
    if (pin >= 0) ::close(pin);
    if (owned_dir >= 0) ::close(owned_dir);
  }
  int dir_fd = AT_FDCWD;  // the directory `name` was found in
  int owned_dir = -1;     // that directory, when opened here
  std::string name;
  int pin = -1;  // what is there; -1: nothing (see error)
  struct stat st {};
  int error = 0;              // errno of the failed lookup
  bool foreign_link = false;  // a link the run does not follow
  uid_t link_owner = 0;
};

constexpr int kMostLinks = 40;

// Makes `path` (a name, or a path relative to r->dir_fd) r's name in the
// directory it lies in.
bool EnterDirectoryOf(const std::string& path, Resolved* r) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    r->name = path;
    return true;
  }
  const std::string dir = path.substr(0, slash + 1);
  const int fd =
      ::openat(r->dir_fd, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    r->error = errno;
    return false;
  }
  if (r->owned_dir >= 0) ::close(r->owned_dir);
  r->owned_dir = r->dir_fd = fd;
  r->name = path.substr(slash + 1);
  if (r->name.empty()) r->name = ".";
  return true;
}

// Looks `name` up in `dir_fd`.  With `follow_as_kernel` the kernel follows
// the links (reading a file as a user that is not root); otherwise they are
// followed here, one by one, so that their owners can be checked and the
// file a link names is known by its directory and name.
void ResolveName(int dir_fd, const std::string& name, bool follow_as_kernel,
                 Resolved* r) {
  const bool root = ::geteuid() == 0;
  r->dir_fd = dir_fd;
  if (!EnterDirectoryOf(name, r)) return;
  for (int hops = 0;; ++hops) {
    const int no_follow = (root || !follow_as_kernel) ? O_NOFOLLOW : 0;
    const int pin =
        ::openat(r->dir_fd, r->name.c_str(), O_PATH | O_CLOEXEC | no_follow);
    if (pin < 0) {
      r->error = errno;
      return;
    }
    if (::fstat(pin, &r->st) != 0) {
      r->error = errno;
      ::close(pin);
      return;
    }
    if (!S_ISLNK(r->st.st_mode)) {
      r->pin = pin;
      return;
    }
    if (root && r->st.st_uid != 0) {
      r->foreign_link = true;
      r->link_owner = r->st.st_uid;
      r->error = ENOENT;
      ::close(pin);
      return;
    }
    char target[PATH_MAX];
    const ssize_t n =
        hops < kMostLinks ? ::readlinkat(pin, "", target, sizeof(target)) : -1;
    const int read_error = hops < kMostLinks ? errno : ELOOP;
    ::close(pin);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(target)) {
      r->error = n < 0 ? read_error : ENAMETOOLONG;
      return;
    }
    if (!EnterDirectoryOf(std::string(target, static_cast<size_t>(n)), r))
      return;
  }
}

// Opens what `r` pinned with `flags` (never blocking), through the pin and
// not by its name again.  Without /proc the name is opened once more and
// must be the same file.
int OpenPinned(const Resolved& r, int flags) {
  flags |= O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  char proc_path[64];
  std::snprintf(proc_path, sizeof(proc_path), "/proc/self/fd/%d", r.pin);
  int fd = ::open(proc_path, flags);
  if (fd >= 0 || errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
    return fd;
  fd = ::openat(r.dir_fd, r.name.c_str(), flags | O_NOFOLLOW);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != r.st.st_dev ||
                  st.st_ino != r.st.st_ino)) {
    ::close(fd);
    errno = ENOENT;
    return -1;
  }
  return fd;
}

// What a file that is not a regular one is, for the notices.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The temporary files of a replacement of `target`: the target's name,
// then this program's mark and a part no other program can foresee.
constexpr std::string_view kTempMark = ".vantrel-";

std::string TempPrefix(const std::string& target) {
  return "." + target + std::string(kTempMark);
}

// Whether `entry` is a temporary file of a replacement of `target`, in the
// name's letter case or another.
bool IsLeftoverOf(std::string_view entry, const std::string& target) {
  const size_t prefix = 1 + target.size() + kTempMark.size();
  if (entry.size() <= prefix || entry[0] != '.') return false;
  auto lower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  };
  for (size_t i = 0; i < target.size(); ++i)
    if (lower(entry[1 + i]) != lower(target[i])) return false;
  return entry.substr(1 + target.size(), kTempMark.size()) == kTempMark;
}

// Six letters or digits from the system's random source, as mkstemp uses.
std::string RandomPart() {
  static const char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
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
  std::string part;
  for (unsigned char b : bytes) part += kLetters[b % 62];
  return part;
}

// Closes a descriptor once; later calls find it closed and succeed.
int CloseOnce(int* fd) {
  if (*fd < 0) return 0;
  int closing = *fd;
  *fd = -1;
  return ::close(closing) == 0 ? 0 : DosErrorFromErrno(errno);
}

class RealInputFile : public InputFile {
 public:
  // A file that does not own its descriptor leaves it open: the look-ahead
  // helper reads a listing whose descriptor the main thread closes.
  explicit RealInputFile(int fd, bool owns_fd = true)
      : fd_(fd), owns_fd_(owns_fd) {}
  ~RealInputFile() override {
    if (fd_ >= 0 && owns_fd_) ::close(fd_);
  }

  int Size(int64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return DosErrorFromErrno(errno);
    *size = static_cast<int64_t>(st.st_size);
    return 0;
  }

  int Read(char* buffer, size_t n, size_t* got) override {
    *got = 0;
    while (*got < n) {
      ssize_t r = ::read(fd_, buffer + *got, n - *got);
      if (r < 0) {
        if (errno == EINTR) continue;
        // A failing disk is a read error, not the write failure that
        // DosErrorFromErrno gives for EIO.
        return errno == EIO ? dos::kShortRead : DosErrorFromErrno(errno);
      }
      if (r == 0) break;  // end of file
      *got += static_cast<size_t>(r);
    }
    return 0;
  }

  int Seek(int64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
      return DosErrorFromErrno(errno);
    return 0;
  }

  int Close() override {
    if (!owns_fd_) return 0;
    return CloseOnce(&fd_);
  }

  int fd() const { return fd_; }

 private:
  int fd_;
  bool owns_fd_;
};

}  // namespace

class RealDiskInterface::RealOutputFile : public OutputFile {
 public:
  RealOutputFile(int fd, std::string dir, std::string name,
                 RealDiskInterface* disk)
      : fd_(fd), dir_(std::move(dir)), name_(std::move(name)), disk_(disk) {}
  ~RealOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int Write(std::string_view bytes) override {
    if (fd_ < 0) return dos::kWriteFailure;
    disk_->WroteIn(dir_, name_);
    return WriteAll(fd_, bytes) == 0 ? 0 : dos::kWriteFailure;
  }

  int Close() override { return CloseOnce(&fd_); }

 private:
  int fd_;
  std::string dir_;   // the host directory the file is in
  std::string name_;  // its name there
  RealDiskInterface* disk_;
};

namespace {

// The names on disk a listed name is tried as, in the order FindEntry
// tries them.  They point into the index or at the name itself.
struct Candidates {
  const char* first = nullptr;   // null: looked up another way
  const char* second = nullptr;  // null: no second try
};

// A name that is empty or holds a separator gets no candidates: such a
// name is looked up through the whole path.  The name the index gives is
// tried first, whatever the letter case asked for (of several names that
// stand for it, the index gives the same one every time); the name as
// asked is tried when the index has none, or the one it has is gone: the
// file may have come or been renamed since the index was read.
Candidates CandidatesFor(const NameIndex& index, const std::string& name) {
  if (name.empty() || name.find_first_of("\\/") != std::string::npos) return {};
  bool ambiguous = false;
  const std::string_view on_disk = index.Find(name, &ambiguous);
  if (on_disk.empty()) return {name.c_str(), nullptr};
  return {on_disk.data(), on_disk == name ? nullptr : name.c_str()};
}

// Measures the candidates in the directory open as `dir_fd` (AT_FDCWD:
// through the whole path `dir`).
DiskInterface::FileProbe Measure(int dir_fd, const std::string& dir,
                                 const Candidates& candidates) {
  DiskInterface::FileProbe result;
  auto measure = [&](const char* candidate) {
    struct stat st;
    const int r = dir_fd == AT_FDCWD
                      ? ::stat(JoinPath(dir, candidate).c_str(), &st)
                      : ::fstatat(dir_fd, candidate, &st, 0);
    if (r != 0) return false;
    result.exists = true;
    result.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
    return true;
  };
  if (!measure(candidates.first) && candidates.second)
    measure(candidates.second);
  return result;
}

}  // namespace

// The resolving state: drive map, resolved directories and the names of
// the directories that needed a case-blind lookup.
struct RealDiskInterface::Impl {
  explicit Impl(DriveMap d) : drives(std::move(d)) {}

  using NameIndex = vantrel::NameIndex;

  // A run looks up the files of one area at a time, so the indexes of a
  // few directories are kept and the least recently used one is dropped:
  // memory stays the same however many areas and files the board has.
  static constexpr size_t kKeptIndexes = 4;

  DriveMap drives;
  // Directory path as mapped -> the same directory with on-disk names.
  std::unordered_map<std::string, std::string> resolved_dirs;
  // Resolved directory -> its index, read once with readdir; the most
  // recently used first.
  std::list<std::pair<std::string, NameIndex>> indexes;

  // Descriptors (O_PATH) of the directories most recently looked in, so
  // that a lookup is a stat() relative to its directory and the kernel
  // need not walk the whole path again for every file of an area.
  std::list<std::pair<std::string, int>> dir_fds;
  // The threads that measure many files at once; made at the first batch.
  std::unique_ptr<WorkerPool> pool;
  // False: no thread is started, and everything is done on this one.
  bool helper_threads = true;
  // A descriptor of `probe_dir` for each of them, kept while batches come
  // from the same directory.
  std::string probe_dir;
  std::vector<int> probe_fds;
  // The lookups of the next area, worked out on a helper thread while the
  // area before it is worked on: its directory's index and, when its
  // listing could be read, the answers for the names it lists, in their
  // order.  The directory and the listing are opened and closed on this
  // thread, so that the run's opens and closes keep their order; the
  // helper only reads them.  Whatever the program writes in the directory
  // meanwhile makes it stale: its index and answers are then dropped.
  struct Ahead {
    std::string dir;             // resolved host directory
    int dir_fd = -1;             // read with getdents64
    int listing_fd = -1;         // -1: the directory alone
    std::vector<int> probe_fds;  // one per worker of the pool
    DiskInterface::ListingNames names_of;
    // Filled on the helper.
    NameIndex index;
    std::vector<std::string> temporaries;  // as ReadIndexFrom found them
    std::vector<std::string> names;
    std::vector<FileProbe> answers;  // answers[i] for names[i]
    std::vector<char> answered;      // 0: left to the lookup itself
    // This thread's own.  The names of the files the program wrote in
    // `dir` since the hint, whose answers are not handed out, and the names
    // it created there, which the index learns.
    std::vector<std::string> written;
    std::vector<std::string> created;
    bool stale = false;  // dropped whole: too much was written meanwhile
    size_t next = 0;     // the next answer to be handed out
    bool Written(const std::string& name) const;
  };
  // The helper's part: reads the directory and the listing, and measures
  // the files the listing names, side by side on the pool.
  static void WorkAhead(Ahead* ahead, WorkerPool* pool);
  std::unique_ptr<Ahead> running;  // being worked out on the helper
  std::unique_ptr<Ahead> ready;    // worked out; answers its directory
  std::unique_ptr<BackgroundThread> background;
  // What the helper built and this thread is done with: freed on the
  // helper with its next job, so that this thread does not spend its time
  // giving back a directory's names one by one.
  struct Done {
    std::vector<NameIndex> indexes;
    std::vector<std::unique_ptr<Ahead>> aheads;
  };
  std::shared_ptr<Done> done_with;
  Done& DoneWith() {
    if (!done_with) done_with = std::make_shared<Done>();
    return *done_with;
  }
  // Waits for `running`, closes what it held open, keeps its index and
  // makes it `ready` (or drops it when stale).
  void FinishAhead();
  // Drops both, waiting for the helper first.
  void DropAhead();
  void WroteIn(const std::string& dir, const std::string& name, bool created);
  // Bit n: a board path named drive 'A' + n, which has no host directory;
  // the drives told of already.
  std::atomic<uint32_t> unmapped_drives{0};
  uint32_t told_drives = 0;
  // Whether the run was told that a listing is written in place.
  bool told_in_place = false;
  // The board directory Locate resolved last, and what it resolved to.
  std::string last_board_dir;
  std::string last_host_dir;

  ~Impl() { ForgetDirectories(); }
  void ForgetDirectories();
  int DirFd(const std::string& dir);
  // Keeps `fd`, a descriptor of `dir`, for DirFd; false when one is kept.
  bool KeepDirFd(const std::string& dir, int fd);
  NameIndex* KeptIndexOf(const std::string& dir);
  NameIndex& IndexOf(const std::string& dir);
  bool CaseBlindName(const std::string& dir, const std::string& name,
                     std::string* on_disk);
  bool FindEntry(const std::string& dir, const std::string& name,
                 bool want_directory, std::string* on_disk, struct stat* st);
  bool ResolveDir(const std::string& dir, std::string* resolved);
  bool Locate(const std::string& board_path, std::string* dir,
              std::string* name, int* dos_error);
  // Locate for a path in the directory located last: gives that
  // directory without copying it.  False when the path lies elsewhere.
  bool LocateInLastDir(const std::string& board_path, const std::string** dir,
                       std::string* name);
  void NoteCreated(const std::string& dir, const std::string& name);
};

void RealDiskInterface::Impl::ForgetDirectories() {
  DropAhead();
  for (int fd : probe_fds)
    if (fd >= 0) ::close(fd);
  probe_fds.clear();
  probe_dir.clear();
  for (auto& entry : dir_fds) ::close(entry.second);
  dir_fds.clear();
  indexes.clear();
  resolved_dirs.clear();
  last_board_dir.clear();
  last_host_dir.clear();
}

// A descriptor of `dir`, or AT_FDCWD for the current directory or one that
// cannot be opened (the lookup then takes the whole path).
int RealDiskInterface::Impl::DirFd(const std::string& dir) {
  if (dir.empty()) return AT_FDCWD;
  for (auto it = dir_fds.begin(); it != dir_fds.end(); ++it) {
    if (it->first != dir) continue;
    if (it != dir_fds.begin()) dir_fds.splice(dir_fds.begin(), dir_fds, it);
    return dir_fds.front().second;
  }
  int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return AT_FDCWD;
  KeepDirFd(dir, fd);
  return fd;
}

bool RealDiskInterface::Impl::KeepDirFd(const std::string& dir, int fd) {
  for (const auto& entry : dir_fds)
    if (entry.first == dir) return false;
  if (dir_fds.size() >= kKeptIndexes) {
    ::close(dir_fds.back().second);
    dir_fds.pop_back();
  }
  dir_fds.emplace_front(dir, fd);
  return true;
}

// The index of `dir` if it is kept, moved to the front; else null.
RealDiskInterface::Impl::NameIndex* RealDiskInterface::Impl::KeptIndexOf(
    const std::string& dir) {
  for (auto it = indexes.begin(); it != indexes.end(); ++it) {
    if (it->first != dir) continue;
    if (it != indexes.begin()) indexes.splice(indexes.begin(), indexes, it);
    return &indexes.front().second;
  }
  return nullptr;
}

namespace {

// The index of the directory open as `fd`, read with getdents64 so that
// nothing is opened or closed (the caller closes `fd`).  The names that
// look like this program's temporary files go to *temporaries as well, so
// that what killed runs left is found without reading the directory again.
NameIndex ReadIndexFrom(int fd, std::vector<std::string>* temporaries) {
  NameIndex index;
  alignas(8) char buffer[32768];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof(buffer));
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      index.Add(entry->d_name);
      if (entry->d_name[0] == '.' &&
          std::string_view(entry->d_name).find(kTempMark) !=
              std::string_view::npos)
        temporaries->emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  return index;
}

}  // namespace

namespace {

// Answers for at most this many names of one listing are worked out
// ahead, so that memory stays bounded; the rest are looked up when asked.
constexpr size_t kMostNamesAhead = 65536;

void CloseAll(std::vector<int>* fds) {
  for (int fd : *fds)
    if (fd >= 0) ::close(fd);
  fds->clear();
}

}  // namespace

void RealDiskInterface::Impl::WorkAhead(Ahead* ahead, WorkerPool* pool) {
  ahead->index = ReadIndexFrom(ahead->dir_fd, &ahead->temporaries);
  if (ahead->listing_fd < 0 || !ahead->names_of) return;
  // The main thread opened the listing for this and closes it; only this
  // thread reads it.
  RealInputFile listing(ahead->listing_fd, /*owns_fd=*/false);
  ahead->names_of(listing, kMostNamesAhead, &ahead->names);
  const size_t count = ahead->names.size();
  std::vector<Candidates> candidates(count);
  for (size_t i = 0; i < count; ++i)
    candidates[i] = CandidatesFor(ahead->index, ahead->names[i]);
  ahead->answers.assign(count, DiskInterface::FileProbe());
  ahead->answered.assign(count, 0);
  auto measure = [&](size_t i, int dir_fd) {
    if (!candidates[i].first) return;
    ahead->answers[i] = Measure(dir_fd, ahead->dir, candidates[i]);
    ahead->answered[i] = 1;
  };
  if (ahead->probe_fds.empty()) {
    for (size_t i = 0; i < count; ++i) measure(i, ahead->dir_fd);
  } else {
    pool->ForEach(count, [&](size_t i, unsigned worker) {
      measure(i, ahead->probe_fds[worker]);
    });
  }
}

bool RealDiskInterface::Impl::Ahead::Written(const std::string& name) const {
  for (const std::string& other : written)
    if (SameNameIgnoringCase(other, name)) return true;
  return false;
}

void RealDiskInterface::Impl::FinishAhead() {
  if (!running) return;
  background->Wait();
  std::unique_ptr<Ahead> done = std::move(running);
  // The directory's descriptor serves its lookups from now on.
  if (done->stale || !KeepDirFd(done->dir, done->dir_fd)) ::close(done->dir_fd);
  if (done->listing_fd >= 0) ::close(done->listing_fd);
  CloseAll(&done->probe_fds);
  if (ready) DoneWith().aheads.push_back(std::move(ready));
  if (done->stale) {
    DoneWith().aheads.push_back(std::move(done));
    return;
  }
  if (!KeptIndexOf(done->dir)) {
    for (const std::string& name : done->created) done->index.Add(name);
    if (indexes.size() >= kKeptIndexes) {
      DoneWith().indexes.push_back(std::move(indexes.back().second));
      indexes.pop_back();
    }
    indexes.emplace_front(done->dir, std::move(done->index));
  }
  done->created.clear();
  ready = std::move(done);
}

void RealDiskInterface::Impl::DropAhead() {
  if (running) running->stale = true;
  FinishAhead();
  ready.reset();
}

void RealDiskInterface::Impl::WroteIn(const std::string& dir,
                                      const std::string& name, bool created) {
  // A few names are written in an area's directory (its backup, its new
  // listing); more than this and the answers are given up.
  constexpr size_t kMostWritten = 32;
  for (Ahead* ahead : {running.get(), ready.get()}) {
    if (!ahead || ahead->dir != dir) continue;
    if (created && ahead == running.get()) {
      if (ahead->created.size() >= kMostWritten) ahead->stale = true;
      ahead->created.push_back(name);
    }
    if (ahead->Written(name)) continue;
    if (ahead->written.size() >= kMostWritten) ahead->stale = true;
    ahead->written.push_back(name);
  }
  if (ready && ready->stale) DoneWith().aheads.push_back(std::move(ready));
}

RealDiskInterface::Impl::NameIndex& RealDiskInterface::Impl::IndexOf(
    const std::string& dir) {
  if (running && running->dir == dir) FinishAhead();
  if (NameIndex* kept = KeptIndexOf(dir)) return *kept;
  if (indexes.size() >= kKeptIndexes) indexes.pop_back();
  indexes.emplace_front(dir, NameIndex());
  NameIndex& index = indexes.front().second;
  // An unreadable directory gets an empty index: exact names still work.
  if (DIR* d = ::opendir(DirForOpen(dir))) {
    while (struct dirent* e = ::readdir(d)) index.Add(e->d_name);
    ::closedir(d);
  }
  return index;
}

bool RealDiskInterface::Impl::CaseBlindName(const std::string& dir,
                                            const std::string& name,
                                            std::string* on_disk) {
  bool ambiguous = false;
  const std::string_view found = IndexOf(dir).Find(name, &ambiguous);
  if (found.empty()) return false;
  on_disk->assign(found);
  return true;
}

// Finds `name` in the resolved directory `dir`.  A file is the one the
// directory's index gives (so that of names differing only in case the
// same one is found whatever case the board writes); a name the index
// lacks is still asked for exactly, since the file may have come since the
// index was read.  A directory (`want_directory`: only a directory counts)
// is the exact name first, then the index's; once the index has been read
// a name is looked up there first, so that a path whose case differs from
// the disk's costs one stat() per component, not two.
bool RealDiskInterface::Impl::FindEntry(const std::string& dir,
                                        const std::string& name,
                                        bool want_directory,
                                        std::string* on_disk, struct stat* st) {
  auto found = [&](int dir_fd, const std::string& candidate) {
    const int r = dir_fd == AT_FDCWD
                      ? ::stat(JoinPath(dir, candidate).c_str(), st)
                      : ::fstatat(dir_fd, candidate.c_str(), st, 0);
    if (r != 0) return false;
    if (want_directory && !S_ISDIR(st->st_mode)) return false;
    *on_disk = candidate;
    return true;
  };
  if (!want_directory) {
    // A name in plain capitals that is there as written is the index's
    // answer too, so a directory whose index is not read yet is not read
    // for it (the board's own names: listings, backups).
    if (InPlainCapitals(name) && !KeptIndexOf(dir) && found(DirFd(dir), name))
      return true;
    // Reading the index may finish the look-ahead, which keeps
    // descriptors: the directory's descriptor is taken after it.
    const NameIndex& index = IndexOf(dir);
    const int dir_fd = DirFd(dir);
    bool ambiguous = false;
    const std::string_view indexed = index.Find(name, &ambiguous);
    if (indexed.empty()) return found(dir_fd, name);
    const std::string on_disk_name(indexed);
    if (found(dir_fd, on_disk_name)) return true;
    return on_disk_name != name && found(dir_fd, name);
  }
  const int dir_fd = DirFd(dir);
  if (NameIndex* kept = KeptIndexOf(dir)) {
    bool ambiguous = false;
    const std::string_view indexed = kept->Find(name, &ambiguous);
    if (!indexed.empty() && !ambiguous) {
      const std::string on_disk_name(indexed);
      if (found(dir_fd, on_disk_name)) return true;
      return on_disk_name != name && found(dir_fd, name);
    }
  }
  if (found(dir_fd, name)) return true;
  std::string other;
  if (!CaseBlindName(dir, name, &other) || other == name) return false;
  return found(DirFd(dir), other);
}

// Resolves a mapped directory path component by component.  Returns false
// when a component does not exist; *resolved then holds the path resolved
// as far as it exists, the rest as written.
bool RealDiskInterface::Impl::ResolveDir(const std::string& dir,
                                         std::string* resolved) {
  auto cached = resolved_dirs.find(dir);
  if (cached != resolved_dirs.end()) {
    *resolved = cached->second;
    return true;
  }
  std::string out = (!dir.empty() && dir[0] == '/') ? "/" : "";
  size_t start = 0;
  // The board's directories share their parents: the walk starts below
  // the longest parent resolved before.
  for (size_t slash = dir.size() < 2 ? std::string::npos
                                     : dir.rfind('/', dir.size() - 2);
       slash != std::string::npos && slash > 0;
       slash = dir.rfind('/', slash - 1)) {
    auto parent = resolved_dirs.find(dir.substr(0, slash + 1));
    if (parent == resolved_dirs.end()) continue;
    out = parent->second;
    start = slash + 1;
    break;
  }
  bool found_all = true;
  while (start <= dir.size()) {
    size_t slash = dir.find('/', start);
    if (slash == std::string::npos) slash = dir.size();
    std::string part = dir.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (!found_all || part == "..") {
      out = JoinPath(out, part);
      continue;
    }
    std::string on_disk;
    struct stat st;
    if (FindEntry(out, part, /*want_directory=*/true, &on_disk, &st)) {
      out = JoinPath(out, on_disk);
      if (slash < dir.size()) resolved_dirs[dir.substr(0, slash + 1)] = out;
    } else {
      found_all = false;
      out = JoinPath(out, part);
    }
  }
  if (found_all) resolved_dirs[dir] = out;
  *resolved = out;
  return found_all;
}

// Maps a board path and splits it into its resolved host directory and its
// last name as written (empty for a path ending in a separator).  Fails
// with DOS error 3 for an unmapped drive or a missing directory.
bool RealDiskInterface::Impl::Locate(const std::string& board_path,
                                     std::string* dir, std::string* name,
                                     int* dos_error) {
  const std::string* last_dir = nullptr;
  if (LocateInLastDir(board_path, &last_dir, name)) {
    *dir = *last_dir;
    *dos_error = 0;
    return true;
  }
  const size_t last_separator = board_path.find_last_of("\\/");
  std::string mapped;
  if (!MapBoardPath(board_path, drives, &mapped)) {
    // A drive letter without its host directory.
    if (board_path.size() >= 2 && board_path[1] == ':' &&
        IsDriveLetter(board_path[0]))
      unmapped_drives.fetch_or(1u << ((board_path[0] & ~0x20) - 'A'));
    *dos_error = dos::kPathNotFound;
    return false;
  }
  size_t slash = mapped.rfind('/');
  std::string dir_part =
      slash == std::string::npos ? std::string() : mapped.substr(0, slash + 1);
  *name = slash == std::string::npos ? mapped : mapped.substr(slash + 1);
  if (!ResolveDir(dir_part, dir)) {
    *dos_error = dos::kPathNotFound;
    return false;
  }
  if (last_separator != std::string::npos) {
    last_board_dir = board_path.substr(0, last_separator + 1);
    last_host_dir = *dir;
  }
  *dos_error = 0;
  return true;
}

// Most lookups name a file in the directory of the one before (an area's
// files one after another): the board directory that was resolved last is
// taken again without mapping it anew.
bool RealDiskInterface::Impl::LocateInLastDir(const std::string& board_path,
                                              const std::string** dir,
                                              std::string* name) {
  if (last_board_dir.empty() || board_path.size() <= last_board_dir.size() ||
      board_path.compare(0, last_board_dir.size(), last_board_dir) != 0)
    return false;
  const size_t rest = last_board_dir.size();
  if (board_path.find_first_of("\\/", rest) != std::string::npos) return false;
  *dir = &last_host_dir;
  name->assign(board_path, rest, std::string::npos);
  return true;
}

void RealDiskInterface::Impl::NoteCreated(const std::string& dir,
                                          const std::string& name) {
  WroteIn(dir, name, /*created=*/true);
  // A directory whose index is not read yet will see the file when it is.
  if (NameIndex* index = KeptIndexOf(dir)) index->Add(name);
}

namespace {

// Whether an existing file is protected against being created anew, as a
// read-only file is on DOS: none of its write permission bits is set, or
// the running user could not open it for writing.  The rename that
// replaces a file needs only the directory's permissions, so the file's
// own are asked here.
bool IsProtected(int dir_fd, const std::string& name, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::faccessat(dir_fd, name.c_str(), W_OK, AT_EACCESS) != 0;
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

// A replacement: the new content goes into a temporary file beside the
// target, which rename() puts in the target's place once it is complete.
// rename() replaces the name atomically, so whenever the program stops the
// target is either the old file or the complete new one.
//
// When the new file cannot be given the old one's owner and group (a run
// by a member of the board's group, not its owner), the complete content
// is copied into the old file instead, which keeps both: the board's own
// account must go on adding uploads to its listings.
}  // namespace

class RealDiskInterface::ReplacementFile : public OutputFile {
 public:
  // `target_dir_fd` (owned) is the directory of `target`, the file
  // replaced: the listing's name, or the file a link there names.  `dir`
  // and `name` are the listing's own host directory and name, for the
  // index.  `in_place_fd` (owned), when not -1, is the old file open for
  // writing in place.
  ReplacementFile(int fd, int target_dir_fd, std::string target,
                  std::string temp, bool has_old, mode_t old_mode,
                  int in_place_fd, std::string dir, std::string name,
                  RealDiskInterface* disk)
      : fd_(fd),
        target_dir_fd_(target_dir_fd),
        target_(std::move(target)),
        temp_(std::move(temp)),
        has_old_(has_old),
        old_mode_(old_mode),
        in_place_fd_(in_place_fd),
        dir_(std::move(dir)),
        name_(std::move(name)),
        disk_(disk) {}

  ~ReplacementFile() override {
    Abandon();
    if (in_place_fd_ >= 0) ::close(in_place_fd_);
    ::close(target_dir_fd_);
  }

  int Write(std::string_view bytes) override {
    if (fd_ < 0 || failed_) return dos::kWriteFailure;
    disk_->WroteIn(dir_, temp_);
    if (WriteAll(fd_, bytes) != 0) {
      failed_ = true;
      return dos::kWriteFailure;
    }
    size_ += static_cast<int64_t>(bytes.size());
    // What is written is sent on to the disk at once, so that the wait
    // before the rename is for the last part only.
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    return 0;
  }

  int Close() override {
    if (closed_) return close_result_;
    closed_ = true;
    close_result_ = in_place_fd_ >= 0 ? CommitInPlace() : Commit();
    return close_result_;
  }

  bool WritesInPlace() const override { return in_place_fd_ >= 0; }

 private:
  int Commit() {
    if (fd_ < 0 || failed_) {
      Abandon();
      return dos::kWriteFailure;
    }
    // The new content must be on the disk before its name replaces the old
    // file, or a power failure could leave an empty listing behind.  The
    // data is written out and waited for; the rename that follows is a
    // change of the file system's own records, which its journal keeps in
    // order behind the new file's size and blocks, so after a crash the
    // listing is the old one or the complete new one.  This costs the
    // file's own writes only, not a journal commit for every listing as
    // fsync() would.  Where sync_file_range() is not supported, fsync().
    if (!WrittenToDisk(fd_)) {
      Abandon();
      return dos::kWriteFailure;
    }
    // The owner was given when the file was made (a change of owner may
    // clear mode bits, so the mode comes after it).
    if (has_old_ && ::fchmod(fd_, old_mode_ & 07777) != 0) {
      int err = DosErrorFromErrno(errno);
      Abandon();
      return err;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      int err = DosErrorFromErrno(errno);
      disk_->RemoveAt(target_dir_fd_, temp_);
      return err;
    }
    if (::renameat(target_dir_fd_, temp_.c_str(), target_dir_fd_,
                   target_.c_str()) != 0) {
      int err = DosErrorFromErrno(errno);
      disk_->RemoveAt(target_dir_fd_, temp_);
      return err;
    }
    // The directory is not synced: whether a crash keeps the rename or not,
    // the listing is one complete version, old or new, and the old one is
    // in the backup as well.
    disk_->NoteCreated(dir_, name_);
    return 0;
  }

  // The old file is overwritten only once the new content is complete in
  // the temporary file, so a failed write leaves it as it was.
  int CommitInPlace() {
    if (fd_ < 0 || failed_) {
      Abandon();
      return dos::kWriteFailure;
    }
    const int err = CopyOver(fd_, size_, in_place_fd_);
    Abandon();
    const int fd = in_place_fd_;
    in_place_fd_ = -1;
    const bool closed = ::close(fd) == 0;
    if (err != 0) return DosErrorFromErrno(err);
    return closed ? 0 : DosErrorFromErrno(errno);
  }

  void Abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    disk_->RemoveAt(target_dir_fd_, temp_);
  }

  int fd_;
  int target_dir_fd_;
  std::string target_;  // the target's name in its directory
  std::string temp_;    // the temporary file's name there
  bool has_old_;
  mode_t old_mode_;
  int in_place_fd_;
  std::string dir_;
  std::string name_;
  RealDiskInterface* disk_;
  int64_t size_ = 0;
  bool failed_ = false;
  bool closed_ = false;
  int close_result_ = 0;
};

DriveMap DriveMap::FromEnvironment(char** environ_block) {
  DriveMap map;
  if (!environ_block) return map;
  static const char kPrefix[] = "VANTREL_DRIVE_";
  const size_t prefix_length = sizeof(kPrefix) - 1;
  for (char** e = environ_block; *e; ++e) {
    const char* entry = *e;
    if (std::strncmp(entry, kPrefix, prefix_length) != 0) continue;
    char letter = entry[prefix_length];
    if (letter < 'A' || letter > 'Z' || entry[prefix_length + 1] != '=')
      continue;
    std::string dir = entry + prefix_length + 2;
    // An empty value maps nothing, as if the variable were unset.
    if (!dir.empty()) map.drives[letter] = dir;
  }
  return map;
}

namespace {

// Blanks that end a component of a DOS path are the padding of an 8.3 name,
// which DOS ignores: "FILES\PICKS \" is FILES\PICKS.  `path` uses "/".
std::string WithoutPadding(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (size_t start = 0; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    size_t end = slash;
    while (end > start && path[end - 1] == ' ') --end;
    out.append(path, start, end - start);
    if (slash < path.size()) out += '/';
    start = slash + 1;
  }
  return out;
}

// A path on a drive below its root ("FILES/../OUT/"), with "." and ".."
// taken as DOS takes them: ".." at the root is the root itself, so the
// path never leaves the drive.
std::string OnDrive(const std::string& rest) {
  std::vector<std::string> parts;
  bool names_directory = true;  // what the last part leaves: a directory
  for (size_t start = 0; start <= rest.size();) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    std::string part = rest.substr(start, slash - start);
    start = slash + 1;
    names_directory = part.empty() || part == "." || part == "..";
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!names_directory) {
      parts.push_back(std::move(part));
    }
  }
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  // A path that names a directory ends in "/" (the root's is "/").
  if (names_directory && !rest.empty()) out += '/';
  return out;
}

}  // namespace

bool MapBoardPath(const std::string& board_path, const DriveMap& drives,
                  std::string* host_path) {
  host_path->clear();
  std::string path = board_path;
  bool rooted_dos = !path.empty() && path[0] == '\\';
  const bool dos_form =
      path.find('\\') != std::string::npos ||
      (path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0]));
  for (char& c : path)
    if (c == '\\') c = '/';
  if (dos_form) path = WithoutPadding(path);

  char drive = 0;
  std::string rest;
  if (path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0])) {
    drive = static_cast<char>(path[0] & ~0x20);  // upper case
    rest = path.substr(2);
  } else if (rooted_dos) {
    // "\..." lies on the current drive, C:; the host root when C: is not
    // mapped.
    auto c = drives.drives.find('C');
    if (c == drives.drives.end()) {
      *host_path = path;
      return true;
    }
    drive = 'C';
    rest = path;
  } else {
    // Relative, or a host path such as "/srv/bbs/" typed as such.
    *host_path = path;
    return true;
  }

  auto it = drives.drives.find(drive);
  if (it == drives.drives.end()) return false;
  // "C:\X" and "C:X" both lie in the drive's directory (the drive has no
  // current directory of its own here).
  std::string dir = it->second;
  rest = OnDrive(rest);
  if (rest.empty()) {
    *host_path = dir;
  } else {
    if (rest[0] == '/') rest.erase(0, 1);
    *host_path = JoinPath(dir, rest);
  }
  return true;
}

int DosErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case ENOENT: return dos::kFileNotFound;
    case ENOTDIR: return dos::kPathNotFound;
    case EMFILE:
    case ENFILE: return dos::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return dos::kAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EIO: return dos::kWriteFailure;
    default: return dos::kAccessDenied;
  }
}

RealDiskInterface::RealDiskInterface(DriveMap drives, bool helper_threads)
    : impl_(new Impl(std::move(drives))) {
  impl_->helper_threads = helper_threads;
}

bool RealDiskInterface::StartedThreads() const {
  return impl_->pool || impl_->background;
}

RealDiskInterface::~RealDiskInterface() = default;

std::unique_ptr<InputFile> RealDiskInterface::OpenForReading(
    const std::string& path, int* dos_error) {
  std::string dir, name;
  if (!impl_->Locate(path, &dir, &name, dos_error)) return nullptr;
  if (name.empty()) {
    *dos_error = dos::kAccessDenied;  // a directory
    return nullptr;
  }
  // The name the index gives, as for every file; the name as asked when
  // the index has none or the one it has is gone.  A name in plain
  // capitals is the index's answer whenever it is there as written, so it
  // is tried first while the directory's index is not read.
  const int dir_fd = impl_->DirFd(dir);
  auto resolve = [&](const std::string& n) {
    auto r = std::make_unique<Resolved>();
    ResolveName(dir_fd, dir_fd == AT_FDCWD ? JoinPath(dir, n) : n,
                /*follow_as_kernel=*/true, r.get());
    return r;
  };
  auto missing = [](const Resolved& r) {
    return r.pin < 0 && r.error == ENOENT && !r.foreign_link;
  };
  const bool exact_first = InPlainCapitals(name) && !impl_->KeptIndexOf(dir);
  std::unique_ptr<Resolved> found;
  if (exact_first) found = resolve(name);
  if (!found || missing(*found)) {
    std::string on_disk;
    if (!impl_->CaseBlindName(dir, name, &on_disk)) on_disk = name;
    if (!(exact_first && on_disk == name)) {
      found = resolve(on_disk);
      if (missing(*found) && on_disk != name && !exact_first)
        found = resolve(name);
    }
  }
  const Resolved& r = *found;
  // What is not a regular file is never read: a named pipe or a device
  // would keep the run waiting, or reading, for ever.  It counts as
  // missing, and the sysop is told why.
  if (r.foreign_link) {
    Notice(path + " is a link owned by user " + std::to_string(r.link_owner) +
           ", not by root: not followed");
    *dos_error = dos::kFileNotFound;
    return nullptr;
  }
  if (r.pin < 0) {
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
  return std::make_unique<RealInputFile>(fd);
}

// Opens `path` for writing, creating it when missing: emptied (`truncate`)
// or for appending.  An existing file of another letter case keeps its
// on-disk name.  A link at the name is never followed and nothing is
// written into what is not a plain file of one name: a file to be emptied
// is then made anew in its place (the link, pipe or other name removed
// first); one to be appended to is refused.
std::unique_ptr<OutputFile> RealDiskInterface::OpenForWriting(
    const std::string& path, bool truncate, int* dos_error) {
  std::string dir, name;
  if (!impl_->Locate(path, &dir, &name, dos_error)) return nullptr;
  if (name.empty()) {
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }
  std::string on_disk;
  struct stat st;
  if (!impl_->FindEntry(dir, name, false, &on_disk, &st)) on_disk = name;
  const int dir_fd = impl_->DirFd(dir);
  const std::string at = dir_fd == AT_FDCWD ? JoinPath(dir, on_disk) : on_disk;
  const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                    (truncate ? 0 : O_APPEND);
  // No O_TRUNC: what is there is looked at before anything of it is lost.
  int fd = ::openat(dir_fd, at.c_str(), flags | O_CREAT, 0666);
  bool plain = fd >= 0;
  if (fd < 0 && errno != ELOOP && errno != ENXIO) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  if (fd >= 0 &&
      (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1)) {
    ::close(fd);
    fd = -1;
    plain = false;
  }
  if (!plain) {
    if (!truncate) {
      *dos_error = dos::kAccessDenied;
      return nullptr;
    }
    if (RemoveAt(dir_fd, at) != 0) {
      *dos_error = DosErrorFromErrno(errno);
      return nullptr;
    }
    fd = ::openat(dir_fd, at.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      *dos_error = DosErrorFromErrno(errno);
      return nullptr;
    }
  } else if (truncate && ::ftruncate(fd, 0) != 0) {
    *dos_error = DosErrorFromErrno(errno);
    ::close(fd);
    return nullptr;
  }
  impl_->NoteCreated(dir, on_disk);
  *dos_error = 0;
  return std::make_unique<RealOutputFile>(fd, dir, on_disk, this);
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

std::unique_ptr<OutputFile> RealDiskInterface::CreateReplacement(
    const std::string& path, int* dos_error) {
  std::string dir, name;
  if (!impl_->Locate(path, &dir, &name, dos_error)) return nullptr;
  if (name.empty()) {
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }
  std::string on_disk;
  struct stat st;
  if (!impl_->FindEntry(dir, name, false, &on_disk, &st)) on_disk = name;
  // A link at the listing's name stays: the file it names is the one
  // replaced, beside itself.
  const int dir_fd = impl_->DirFd(dir);
  Resolved target;
  ResolveName(dir_fd, dir_fd == AT_FDCWD ? JoinPath(dir, on_disk) : on_disk,
              /*follow_as_kernel=*/false, &target);
  if (target.foreign_link) {
    Notice(path + " is a link owned by user " +
           std::to_string(target.link_owner) + ", not by root: not followed");
    *dos_error = dos::kFileNotFound;
    return nullptr;
  }
  const bool has_old = target.pin >= 0;
  if (!has_old && target.error != ENOENT) {
    *dos_error = DosErrorFromErrno(target.error);
    return nullptr;
  }
  if (has_old && (S_ISDIR(target.st.st_mode) ||
                  IsProtected(target.dir_fd, target.name, target.st))) {
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }
  // The replacement's own directory descriptor: the layer's kept ones may
  // be closed while it is written.
  int target_dir_fd = -1;
  if (target.owned_dir >= 0) {
    target_dir_fd = target.owned_dir;
    target.owned_dir = -1;
  } else if (target.dir_fd == AT_FDCWD) {
    target_dir_fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  } else {
    target_dir_fd = ::fcntl(target.dir_fd, F_DUPFD_CLOEXEC, 0);
  }
  if (target_dir_fd < 0) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  // A name nobody can foresee, made with O_EXCL: whatever another account
  // put in the directory is never opened or written into.
  std::string temp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    temp = TempPrefix(target.name) + RandomPart();
    // Read back too, when it is copied into the old file.
    fd = ::openat(target_dir_fd, temp.c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *dos_error = DosErrorFromErrno(errno);
    ::close(target_dir_fd);
    return nullptr;
  }
  impl_->WroteIn(dir, temp, /*created=*/false);
  int in_place_fd = -1;
  if (has_old) {
    // Owner and group as the old file's; a user that may not give them
    // keeps its own, and the content then goes into the old file itself.
    // Where nobody can set owners and they are equal already (a DOS
    // emulator's mount), the rename stays.
    struct stat made;
    if (::fchown(fd, target.st.st_uid, target.st.st_gid) != 0) {
      // Not an error: compared below.
    }
    const bool same_owners = ::fstat(fd, &made) == 0 &&
                             made.st_uid == target.st.st_uid &&
                             made.st_gid == target.st.st_gid;
    // Only a plain file of one name is written into.
    if (!same_owners && S_ISREG(target.st.st_mode) && target.st.st_nlink == 1) {
      in_place_fd = OpenPinned(target, O_WRONLY);
      if (in_place_fd < 0) {
        *dos_error = DosErrorFromErrno(errno);
        ::close(fd);
        RemoveAt(target_dir_fd, temp);
        ::close(target_dir_fd);
        return nullptr;
      }
      if (!impl_->told_in_place) {
        impl_->told_in_place = true;
        Notice(path + " is written in place to keep its owner and group, "
                      "which this run cannot give a new file (and so is every "
                      "such listing of this run)");
      }
    }
  }
  *dos_error = 0;
  return std::make_unique<ReplacementFile>(fd, target_dir_fd, target.name, temp,
                                           has_old, target.st.st_mode,
                                           in_place_fd, dir, on_disk, this);
}

void RealDiskInterface::RemoveLeftovers(const std::string& board_dir,
                                        const std::string& name) {
  std::string dir, unused;
  int dos_error = 0;
  if (name.empty() ||
      !impl_->Locate(board_dir + name, &dir, &unused, &dos_error))
    return;
  // The directory read ahead for the area's lookups has told what is there.
  if (impl_->running && impl_->running->dir == dir) impl_->FinishAhead();
  if (impl_->ready && impl_->ready->dir == dir) {
    const int dir_fd = impl_->DirFd(dir);
    for (const std::string& temporary : impl_->ready->temporaries)
      if (IsLeftoverOf(temporary, name))
        (void)RemoveAt(
            dir_fd, dir_fd == AT_FDCWD ? JoinPath(dir, temporary) : temporary);
    return;
  }
  const int fd = ::open(DirForOpen(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  std::vector<std::string> leftovers;
  alignas(8) char buffer[32768];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof(buffer));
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
  for (const std::string& leftover : leftovers) (void)RemoveAt(fd, leftover);
  ::close(fd);
}

bool RealDiskInterface::RefusesLink(const std::string& path) {
  std::string dir, name;
  int dos_error = 0;
  if (!impl_->Locate(path, &dir, &name, &dos_error) || name.empty())
    return false;
  std::string on_disk;
  struct stat st;
  if (!impl_->FindEntry(dir, name, false, &on_disk, &st)) on_disk = name;
  const int dir_fd = impl_->DirFd(dir);
  Resolved r;
  ResolveName(dir_fd, dir_fd == AT_FDCWD ? JoinPath(dir, on_disk) : on_disk,
              /*follow_as_kernel=*/false, &r);
  return r.foreign_link;
}

int RealDiskInterface::SyncToDisk(const std::string& path) {
  int dos_error = 0;
  std::unique_ptr<InputFile> file = OpenForReading(path, &dos_error);
  if (!file) return dos_error;
  const int fd = static_cast<RealInputFile*>(file.get())->fd();
  if (::fdatasync(fd) != 0) return DosErrorFromErrno(errno);
  return file->Close();
}

bool RealDiskInterface::FileExists(const std::string& path) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return false;
  std::string located, name, on_disk;
  const std::string* dir = &located;
  int dos_error = 0;
  if (!impl_->LocateInLastDir(path, &dir, &name) &&
      !impl_->Locate(path, &located, &name, &dos_error))
    return false;
  struct stat st;
  return impl_->FindEntry(*dir, name, false, &on_disk, &st);
}

int64_t RealDiskInterface::FileSizeOf(const std::string& path) {
  std::string located, name, on_disk;
  const std::string* dir = &located;
  int dos_error = 0;
  if (!impl_->LocateInLastDir(path, &dir, &name) &&
      !impl_->Locate(path, &located, &name, &dos_error))
    return -1;
  if (name.empty()) return -1;
  struct stat st;
  if (!impl_->FindEntry(*dir, name, false, &on_disk, &st)) return -1;
  if (!S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::vector<std::string> RealDiskInterface::FilesIn(
    const std::string& board_dir) {
  std::vector<std::string> names;
  std::string dir, unused;
  int dos_error = 0;
  if (!impl_->Locate(board_dir + "X", &dir, &unused, &dos_error)) return names;
  DIR* d = ::opendir(DirForOpen(dir));
  if (!d) return names;
  // A link to a file counts as the file, as it does for the board.
  while (struct dirent* e = ::readdir(d)) {
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
      names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void RealDiskInterface::ProbeFilesIn(const std::string& board_dir,
                                     const std::vector<std::string>& names,
                                     std::vector<FileProbe>* results) {
  results->assign(names.size(), FileProbe());
  // A directory that does not end in a separator (the names are then
  // joined to its last part) is probed the ordinary way, and so is a name
  // holding a separator (no listing gives one).  The directory is located
  // as the directory of a name in it.
  std::string dir, unused;
  int dos_error = 0;
  const bool slash = !board_dir.empty() &&
                     (board_dir.back() == '\\' || board_dir.back() == '/');
  if (names.empty() || !slash ||
      !impl_->Locate(board_dir + "X", &dir, &unused, &dos_error)) {
    ProbeEachFile(board_dir, names, results);
    return;
  }
  if (impl_->running && impl_->running->dir == dir) impl_->FinishAhead();
  Impl::Ahead* ahead = impl_->ready.get();
  if (!ahead || ahead->dir != dir || ahead->next >= ahead->names.size()) {
    ProbeNow(board_dir, dir, names, results);
    return;
  }
  // The answers worked out ahead are handed out while the names come in
  // the listing's order; a name out of that order (the listing changed
  // since), one the program wrote meanwhile, or one past them is looked up
  // now.
  std::vector<std::string> now_names;
  std::vector<size_t> now_at;
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t k = ahead->next;
    if (k < ahead->names.size() && ahead->names[k] == names[i]) {
      ahead->next = k + 1;
      if (ahead->answered[k] && !ahead->Written(names[i])) {
        (*results)[i] = ahead->answers[k];
        continue;
      }
    }
    now_names.push_back(names[i]);
    now_at.push_back(i);
  }
  if (now_names.empty()) return;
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
  Impl::NameIndex& index = impl_->IndexOf(dir);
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
  if (probes.size() < kWorthThreads || !impl_->helper_threads) {
    const int dir_fd = impl_->DirFd(dir);
    for (size_t p = 0; p < probes.size(); ++p) probe_with(dir_fd, p);
  } else {
    ProbeSideBySide(dir, probes.size(), probe_with);
  }
  for (size_t i : elsewhere) {
    std::string path = board_dir + names[i];
    FileProbe& result = (*results)[i];
    result.size = FileSizeOf(path);
    result.exists = result.size >= 0 || FileExists(path);
  }
}

void RealDiskInterface::PrepareDirectory(const std::string& board_dir) {
  PrepareLookups(board_dir, std::string(), nullptr);
}

void RealDiskInterface::PrepareLookups(const std::string& board_dir,
                                       const std::string& listing_name,
                                       const ListingNames& names_of) {
  // A hint changes no answer, so without helpers it is simply not taken.
  if (!impl_->helper_threads) return;
  // What was worked out for the area before this one is what its lookups
  // will be answered from.
  impl_->FinishAhead();
  std::string mapped, dir;
  if (!MapBoardPath(board_dir + "X", impl_->drives, &mapped)) return;
  const size_t slash = mapped.rfind('/');
  if (slash == std::string::npos) return;
  if (!impl_->ResolveDir(mapped.substr(0, slash + 1), &dir) || dir.empty() ||
      impl_->KeptIndexOf(dir) || (impl_->ready && impl_->ready->dir == dir))
    return;
  // The files of a directory of a few hundred names are measured by the
  // helper alone, through the directory's own descriptor; a larger one's
  // by the pool, each thread through a descriptor of its own.
  constexpr off_t kWorthThreads = 16384;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return;
  auto ahead = std::make_unique<Impl::Ahead>();
  ahead->dir = dir;
  ahead->dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (ahead->dir_fd < 0) return;
  // The listing is taken by its name as written; one in another case gets
  // its directory read ahead only.
  if (names_of && !listing_name.empty() &&
      listing_name.find_first_of("\\/") == std::string::npos) {
    // Opened as the scan opens it, without a word: the scan tells of a
    // listing that is not read.
    Resolved listing;
    ResolveName(ahead->dir_fd, listing_name, /*follow_as_kernel=*/true,
                &listing);
    if (listing.pin >= 0 && S_ISREG(listing.st.st_mode))
      ahead->listing_fd = OpenPinned(listing, O_RDONLY);
    if (ahead->listing_fd >= 0) ahead->names_of = names_of;
    if (ahead->listing_fd >= 0 && st.st_size >= kWorthThreads) {
      if (!impl_->pool)
        impl_->pool =
            std::make_unique<WorkerPool>(WorkerPool::HelpersForThisMachine());
      ahead->probe_fds.assign(impl_->pool->Workers(), AT_FDCWD);
      for (int& fd : ahead->probe_fds) {
        fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) fd = AT_FDCWD;
      }
    }
  }
  if (!impl_->background)
    impl_->background = std::make_unique<BackgroundThread>();
  impl_->running = std::move(ahead);
  impl_->background->Start([ahead = impl_->running.get(),
                            pool = impl_->pool.get(),
                            done_with = std::move(impl_->done_with)] {
    Impl::WorkAhead(ahead, pool);
  });
}

void RealDiskInterface::ProbeSideBySide(
    const std::string& dir, size_t count,
    const std::function<void(int, size_t)>& probe) {
  if (!impl_->pool)
    impl_->pool =
        std::make_unique<WorkerPool>(WorkerPool::HelpersForThisMachine());
  // Each thread looks through a descriptor of its own: threads sharing one
  // would all count references on the same open file.  They are opened and
  // closed here, on the calling thread, so that the run's opens and closes
  // come in the same order every time.
  if (impl_->probe_dir != dir || impl_->probe_fds.empty()) {
    for (int fd : impl_->probe_fds)
      if (fd >= 0) ::close(fd);
    impl_->probe_fds.assign(impl_->pool->Workers(), AT_FDCWD);
    impl_->probe_dir = dir;
    if (!dir.empty()) {
      for (int& fd : impl_->probe_fds) {
        fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) fd = AT_FDCWD;
      }
    }
  }
  const std::vector<int>& dir_fds = impl_->probe_fds;
  impl_->pool->ForEach(
      count, [&](size_t p, unsigned worker) { probe(dir_fds[worker], p); });
}

std::string RealDiskInterface::HostPath(const std::string& path) {
  std::string mapped;
  if (!MapBoardPath(path, impl_->drives, &mapped)) return "";
  size_t slash = mapped.rfind('/');
  std::string dir_part =
      slash == std::string::npos ? std::string() : mapped.substr(0, slash + 1);
  std::string name =
      slash == std::string::npos ? mapped : mapped.substr(slash + 1);
  std::string dir;
  bool dir_found = impl_->ResolveDir(dir_part, &dir);
  if (dir_found && !name.empty()) {
    std::string on_disk;
    struct stat st;
    if (impl_->FindEntry(dir, name, false, &on_disk, &st)) name = on_disk;
  }
  if (name.empty() && !dir.empty() && dir.back() != '/') return dir + "/";
  return JoinPath(dir, name);
}

std::unique_ptr<WorkDirectory> RealDiskInterface::MakeWorkDirectoryBeside(
    const std::string& host_file, int* dos_error) {
  return MakeHostWorkDirectory(host_file, dos_error);
}

std::string RealDiskInterface::TakeUnmappedDrives() {
  const uint32_t met = impl_->unmapped_drives.load();
  std::string letters;
  for (int n = 0; n < 26; ++n) {
    if ((met & ~impl_->told_drives) & (1u << n))
      letters.push_back(static_cast<char>('A' + n));
  }
  impl_->told_drives |= met;
  return letters;
}

DirectoryLock RealDiskInterface::LockDirectory(const std::string& dir) {
  std::string host_dir = HostPath(dir);
  if (host_dir.empty()) {
    DirectoryLock none;
    none.state = DirectoryLock::State::kNoDirectory;
    return none;
  }
  return LockHostDirectory(host_dir);
}

void RealDiskInterface::FilesChangedByOthers() { impl_->ForgetDirectories(); }

void RealDiskInterface::WroteIn(const std::string& dir,
                                const std::string& name) {
  impl_->WroteIn(dir, name, /*created=*/false);
}

void RealDiskInterface::NoteCreated(const std::string& dir,
                                    const std::string& name) {
  impl_->NoteCreated(dir, name);
}

}  // namespace vantrel
