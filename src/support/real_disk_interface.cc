#include "support/real_disk_interface.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
    if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) return false;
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
  explicit RealInputFile(int fd, bool owns_fd = true) : fd_(fd), owns_fd_(owns_fd) {}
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

 private:
  int fd_;
  bool owns_fd_;
};

class RealOutputFile : public OutputFile {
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
// nothing is opened or closed (the caller closes `fd`).
NameIndex ReadIndexFrom(int fd) {
  NameIndex index;
  alignas(8) char buffer[32768];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof(buffer));
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      index.Add(entry->d_name);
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
  ahead->index = ReadIndexFrom(ahead->dir_fd);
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
                                        std::string* on_disk,
                                        struct stat* st) {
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
  for (size_t slash = dir.size() < 2 ? std::string::npos : dir.rfind('/', dir.size() - 2);
       slash != std::string::npos && slash > 0; slash = dir.rfind('/', slash - 1)) {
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
bool IsProtected(const std::string& path, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// The temporary file of a replacement: a fixed name, so that a temporary
// file a killed run left behind is reused (truncated) rather than piling
// up.
std::string TempName(const std::string& target) {
  return "." + target + ".vantrel-new";
}

// A replacement: the new content goes into a temporary file beside the
// target, which rename() puts in the target's place once it is complete.
// rename() replaces the name atomically, so whenever the program stops the
// target is either the old file or the complete new one.
class ReplacementFile : public OutputFile {
 public:
  ReplacementFile(int fd, std::string dir, std::string target,
                  std::string temp, RealDiskInterface* disk)
      : fd_(fd),
        dir_(std::move(dir)),
        target_(std::move(target)),
        temp_(std::move(temp)),
        disk_(disk) {}

  ~ReplacementFile() override { Abandon(); }

  int Write(std::string_view bytes) override {
    if (fd_ < 0 || failed_) return dos::kWriteFailure;
    disk_->WroteIn(dir_, TempName(target_));
    if (WriteAll(fd_, bytes) != 0) {
      failed_ = true;
      return dos::kWriteFailure;
    }
    // What is written is sent on to the disk at once, so that the wait
    // before the rename is for the last part only.
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    return 0;
  }

  int Close() override {
    if (closed_) return close_result_;
    closed_ = true;
    close_result_ = Commit();
    return close_result_;
  }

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
    std::string target_path = JoinPath(dir_, target_);
    struct stat old;
    if (::stat(target_path.c_str(), &old) == 0) {
      // Owner and group first (may fail for an ordinary user; the file then
      // keeps the user's), since a change of owner may clear mode bits.
      if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
        // Not fatal: the permission bits below are what the board needs.
      }
      if (::fchmod(fd_, old.st_mode & 07777) != 0) {
        int err = DosErrorFromErrno(errno);
        Abandon();
        return err;
      }
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      int err = DosErrorFromErrno(errno);
      ::unlink(temp_.c_str());
      return err;
    }
    if (::rename(temp_.c_str(), target_path.c_str()) != 0) {
      int err = DosErrorFromErrno(errno);
      ::unlink(temp_.c_str());
      return err;
    }
    // The directory is not synced: whether a crash keeps the rename or not,
    // the listing is one complete version, old or new, and the old one is
    // in the backup as well.
    disk_->NoteCreated(dir_, target_);
    return 0;
  }

  void Abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
  }

  int fd_;
  std::string dir_;
  std::string target_;  // the target's name on disk (or as written)
  std::string temp_;    // host path of the temporary file
  RealDiskInterface* disk_;
  bool failed_ = false;
  bool closed_ = false;
  int close_result_ = 0;
};

}  // namespace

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

bool MapBoardPath(const std::string& board_path, const DriveMap& drives,
                  std::string* host_path) {
  host_path->clear();
  std::string path = board_path;
  bool rooted_dos = !path.empty() && path[0] == '\\';
  for (char& c : path)
    if (c == '\\') c = '/';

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

RealDiskInterface::RealDiskInterface(DriveMap drives)
    : impl_(new Impl(std::move(drives))) {}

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
  int fd = -1;
  const bool exact_first = InPlainCapitals(name) && !impl_->KeptIndexOf(dir);
  if (exact_first) fd = ::open(JoinPath(dir, name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && (!exact_first || errno == ENOENT)) {
    std::string on_disk;
    if (!impl_->CaseBlindName(dir, name, &on_disk)) on_disk = name;
    if (exact_first && on_disk == name) {
      errno = ENOENT;
    } else {
      fd = ::open(JoinPath(dir, on_disk).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT && on_disk != name && !exact_first)
        fd = ::open(JoinPath(dir, name).c_str(), O_RDONLY | O_CLOEXEC);
    }
  }
  if (fd < 0) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }
  *dos_error = 0;
  return std::make_unique<RealInputFile>(fd);
}

// Opens `path` for writing with `flags` (O_TRUNC or O_APPEND), creating it
// when missing.  An existing file of another letter case keeps its on-disk
// name.
std::unique_ptr<OutputFile> RealDiskInterface::OpenForWriting(
    const std::string& path, int flags, int* dos_error) {
  std::string dir, name;
  if (!impl_->Locate(path, &dir, &name, dos_error)) return nullptr;
  if (name.empty()) {
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }
  std::string on_disk;
  struct stat st;
  if (!impl_->FindEntry(dir, name, false, &on_disk, &st)) on_disk = name;
  int fd = ::open(JoinPath(dir, on_disk).c_str(),
                  O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd < 0) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  impl_->NoteCreated(dir, on_disk);
  *dos_error = 0;
  return std::make_unique<RealOutputFile>(fd, dir, on_disk, this);
}

std::unique_ptr<OutputFile> RealDiskInterface::Create(const std::string& path,
                                                      int* dos_error) {
  return OpenForWriting(path, O_TRUNC, dos_error);
}

std::unique_ptr<OutputFile> RealDiskInterface::OpenForAppend(
    const std::string& path, int* dos_error) {
  return OpenForWriting(path, O_APPEND, dos_error);
}

std::unique_ptr<OutputFile> RealDiskInterface::CreateReplacement(
    const std::string& path, int* dos_error) {
  std::string dir, name;
  if (!impl_->Locate(path, &dir, &name, dos_error)) return nullptr;
  if (name.empty()) {
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }
  std::string target;
  struct stat st;
  if (impl_->FindEntry(dir, name, false, &target, &st)) {
    if (S_ISDIR(st.st_mode) || IsProtected(JoinPath(dir, target), st)) {
      *dos_error = dos::kAccessDenied;
      return nullptr;
    }
  } else {
    target = name;
  }
  std::string temp = JoinPath(dir, TempName(target));
  impl_->WroteIn(dir, TempName(target), /*created=*/false);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  *dos_error = 0;
  return std::make_unique<ReplacementFile>(fd, dir, target, temp, this);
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
    DiskInterface::ProbeFilesIn(board_dir, names, results);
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
  if (probes.size() < kWorthThreads) {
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
    ahead->listing_fd =
        ::open(JoinPath(dir, listing_name).c_str(), O_RDONLY | O_CLOEXEC);
    if (ahead->listing_fd >= 0) ahead->names_of = names_of;
    if (ahead->listing_fd >= 0 && st.st_size >= kWorthThreads) {
      if (!impl_->pool)
        impl_->pool = std::make_unique<WorkerPool>(WorkerPool::HelpersForThisMachine());
      ahead->probe_fds.assign(impl_->pool->Workers(), AT_FDCWD);
      for (int& fd : ahead->probe_fds) {
        fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) fd = AT_FDCWD;
      }
    }
  }
  if (!impl_->background) impl_->background = std::make_unique<BackgroundThread>();
  impl_->running = std::move(ahead);
  impl_->background->Start([ahead = impl_->running.get(), pool = impl_->pool.get(),
                            done_with = std::move(impl_->done_with)] {
    Impl::WorkAhead(ahead, pool);
  });
}

void RealDiskInterface::ProbeSideBySide(
    const std::string& dir, size_t count,
    const std::function<void(int, size_t)>& probe) {
  if (!impl_->pool)
    impl_->pool = std::make_unique<WorkerPool>(WorkerPool::HelpersForThisMachine());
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
  impl_->pool->ForEach(count, [&](size_t p, unsigned worker) {
    probe(dir_fds[worker], p);
  });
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

void RealDiskInterface::WroteIn(const std::string& dir, const std::string& name) {
  impl_->WroteIn(dir, name, /*created=*/false);
}

void RealDiskInterface::NoteCreated(const std::string& dir,
                                    const std::string& name) {
  impl_->NoteCreated(dir, name);
}

}  // namespace vantrel
