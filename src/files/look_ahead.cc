#include "files/look_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string_view>
#include <utility>

#include "files/board_paths.h"
#include "files/pinned_name.h"
#include "files/real_files.h"

namespace vantrel {

namespace {

// Answers for at most this many names of one listing are worked out
// ahead, so that memory stays bounded; the rest are looked up when asked.
constexpr size_t kMostNamesAhead = 65536;

// The index of the directory open as `fd`, read with getdents64 so that
// nothing is opened or closed (the main thread closes `fd`).  The names
// that look like this program's temporary files go to *temporaries as
// well, so that what killed runs left is found without reading the
// directory again.
NameIndex ReadIndexFrom(int fd, std::vector<std::string>* temporaries) {
  NameIndex index;
  alignas(8) char buffer[32768];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof(buffer));
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      index.Add(entry->d_name);
      if (LooksLikeTemporary(entry->d_name))
        temporaries->emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  return index;
}

// `count` descriptors (O_PATH) of the directory `dir`, AT_FDCWD for one
// that cannot be opened (its lookups then take the whole path).
std::vector<UniqueFd> DirectoryFds(const std::string& dir, unsigned count) {
  std::vector<UniqueFd> fds;
  fds.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    fds.emplace_back(fd < 0 ? AT_FDCWD : fd);
  }
  return fds;
}

// Makes the file `name` in the directory open as `dir_fd`, as a
// replacement makes its temporary file (never opening one that is there).
void MakeAhead(int dir_fd, const std::string& name, MadeAhead* made) {
  UniqueFd fd(::openat(dir_fd, name.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0666));
  if (!fd.valid()) return;
  made->dir.reset(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
  made->name = name;
  made->fd = std::move(fd);
  // Without a directory to remove it through, it is not kept.
  if (!made->dir.valid()) {
    made->fd.reset();
    ::unlinkat(dir_fd, name.c_str(), 0);
  }
}

}  // namespace

void WorkAhead(const LookAheadJob& job, LookAheadResult* result) {
  for (int fd : job.to_close) ::close(fd);
  result->dir_fd.reset(
      ::open(job.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!result->dir_fd.valid()) return;
  const int dir_fd = result->dir_fd.get();
  result->index = ReadIndexFrom(dir_fd, &result->temporaries);
  if (job.listing_name.empty() || !job.names_of) return;
  // Opened as the scan opens it, without a word: the scan tells of a
  // listing that is not read.
  PinnedName pinned;
  PinName(dir_fd, job.listing_name, /*follow_as_kernel=*/true, &pinned);
  if (!pinned.pin.valid() || !S_ISREG(pinned.st.st_mode)) return;
  result->listing_fd.reset(OpenPinned(pinned, O_RDONLY));
  if (!result->listing_fd.valid()) return;
  result->listing_size = static_cast<int64_t>(pinned.st.st_size);
  // The listing's replacement may take this pin where the name is the file
  // itself (a link is followed one by one there, beside what it names).
  struct stat at_name;
  if (!pinned.owned_dir.valid() &&
      ::fstatat(dir_fd, job.listing_name.c_str(), &at_name,
                AT_SYMLINK_NOFOLLOW) == 0 &&
      at_name.st_dev == pinned.st.st_dev &&
      at_name.st_ino == pinned.st.st_ino) {
    pinned.write_access =
        ::faccessat(dir_fd, job.listing_name.c_str(), W_OK, AT_EACCESS) == 0
            ? 0
            : errno;
    pinned.dir_copy.reset(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
    // Made here rather than by the replacement, for a listing it may
    // replace, with the name and flags it would use.
    if (!job.temporary_name.empty() && pinned.write_access == 0 &&
        (pinned.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
      MakeAhead(dir_fd, job.temporary_name, &pinned.temporary);
    result->listing_pin = std::move(pinned);
  }
  {
    // The descriptor is the scan's next: only this thread reads it now.
    RealInputFile listing(result->listing_fd.get(), /*owns_fd=*/false,
                          result->listing_size);
    job.names_of(listing, kMostNamesAhead, &result->names);
  }
  const size_t count = result->names.size();
  std::vector<Candidates> candidates(count);
  for (size_t i = 0; i < count; ++i)
    candidates[i] = CandidatesFor(result->index, result->names[i]);
  result->answers.assign(count, DiskInterface::FileProbe());
  result->answered.assign(count, 0);
  auto measure = [&](size_t i, int at) {
    if (!candidates[i].first) return;
    result->answers[i] = Measure(at, job.dir, candidates[i]);
    result->answered[i] = 1;
  };
  // The files of a directory of a few hundred names are measured here
  // alone, through the directory's own descriptor; a larger one's by the
  // pool, each thread through a descriptor of its own.
  constexpr off_t kWorthThreads = 16384;
  struct stat st;
  WorkerPool* pool = job.pool;
  const bool large =
      ::fstat(dir_fd, &st) == 0 && st.st_size >= kWorthThreads && count > 0;
  if (large && !pool && job.may_make_pool) {
    result->pool =
        std::make_unique<WorkerPool>(WorkerPool::HelpersForThisMachine());
    pool = result->pool.get();
  }
  if (!large || !pool) {
    // A hundred files take longer to measure than the rest of an area's
    // look-ahead: a few threads share them, through the one descriptor.
    constexpr size_t kWorthSharing = 32;
    if (job.small_pool && count >= kWorthSharing) {
      job.small_pool->ForEach(count,
                              [&](size_t i, unsigned) { measure(i, dir_fd); });
      return;
    }
    for (size_t i = 0; i < count; ++i) measure(i, dir_fd);
    return;
  }
  const std::vector<UniqueFd> probe_fds =
      DirectoryFds(job.dir, pool->Workers());
  pool->ForEach(count, [&](size_t i, unsigned worker) {
    measure(i, probe_fds[worker].get());
  });
}

bool LookAheadWatch::Written(const std::string& name) const {
  for (const std::string& other : written)
    if (SameNameIgnoringCase(other, name)) return true;
  return false;
}

WorkerPool& LookAhead::Pool() {
  if (!pool_)
    pool_ = std::make_unique<WorkerPool>(WorkerPool::HelpersForThisMachine());
  return *pool_;
}

void LookAhead::Prepare(const std::string& board_dir,
                        const std::string& listing_name,
                        DiskHints::ListingNames names_of,
                        std::string temporary_name) {
  // A hint changes no answer, so without helpers it is simply not taken.
  if (!helper_threads_) return;
  // The hints come kAreasAhead areas ahead: the oldest worked out is the
  // area about to be worked on, whose lookups it will answer.
  if (running_.size() >= kAreasAhead) Finish();
  std::string mapped, dir;
  if (!MapBoardDirectory(board_dir, resolver_.drives(), &mapped)) return;
  if (!resolver_.ResolveDir(mapped, &dir) || dir.empty() ||
      resolver_.KeptIndexOf(dir) || (ready_ && ready_->watch.dir == dir))
    return;
  for (const std::unique_ptr<Ahead>& ahead : running_)
    if (ahead->watch.dir == dir) return;
  auto ahead = std::make_unique<Ahead>();
  LookAheadWatch& watch = ahead->watch;
  watch.dir = dir;
  LookAheadJob job;
  job.dir = dir;
  // The listing is taken by its name as written; one in another case gets
  // its directory read ahead only.
  if (names_of && !listing_name.empty() &&
      listing_name.find_first_of("\\/") == std::string::npos) {
    job.listing_name = listing_name;
    job.names_of = names_of;
    job.temporary_name = std::move(temporary_name);
    watch.listing_name = listing_name;
  }
  job.pool = pool_.get();
  // Each helper has its own threads, so that two directories' files are
  // measured at once.
  if (helpers_.empty())
    for (size_t i = 0; i < kAreasAhead; ++i) {
      helpers_.push_back(std::make_unique<Helper>());
      helpers_.back()->small_pool =
          std::make_unique<WorkerPool>(kSmallPoolHelpers);
    }
  Helper& helper = *helpers_[next_helper_];
  ahead->helper = next_helper_;
  next_helper_ = (next_helper_ + 1) % kAreasAhead;
  job.small_pool = helper.small_pool.get();
  for (UniqueFd& fd : to_close_) job.to_close.push_back(fd.release());
  to_close_.clear();
  // The hand-over: the job goes to the helper by value (and its few bytes
  // are freed there with it; nothing else is), and the result is the
  // helper's to fill until Finish() has waited for it.
  LookAheadResult* result = &ahead->result;
  running_.push_back(std::move(ahead));
  helper.thread.Start(
      [job = std::move(job), result] { WorkAhead(job, result); });
}

void LookAhead::Finish() {
  if (running_.empty()) return;
  helpers_[running_.front()->helper]->thread.Wait();
  // The helper is done: the result is the main thread's again, and this
  // is the one place it is taken back.
  std::unique_ptr<Ahead> done = std::move(running_.front());
  running_.pop_front();
  LookAheadWatch& watch = done->watch;
  LookAheadResult& result = done->result;
  if (result.pool && !pool_) pool_ = std::move(result.pool);
  const bool opened = result.dir_fd.valid();
  // The directory's descriptor serves its lookups from now on; the one it
  // takes the place of is closed by the next job.
  if (!watch.stale && opened) {
    std::vector<UniqueFd> dropped;
    resolver_.KeepDirFd(watch.dir, &result.dir_fd, &dropped);
    for (UniqueFd& fd : dropped) CloseLater(std::move(fd));
  }
  CloseLater(std::move(result.dir_fd));
  watch.listing_fd = std::move(result.listing_fd);
  watch.listing_size = result.listing_size;
  watch.listing_pin = std::move(result.listing_pin);
  // What the area before did not take is closed on the helper too.
  if (ready_) {
    LookAheadWatch& before = ready_->watch;
    for (UniqueFd* fd : {&before.listing_fd, &before.listing_pin.pin,
                         &before.listing_pin.dir_copy})
      CloseLater(std::move(*fd));
  }
  ready_.reset();
  if (watch.stale || !opened) return;
  if (!resolver_.KeptIndexOf(watch.dir)) {
    for (const std::string& name : watch.created) result.index.Add(name);
    resolver_.KeepIndex(watch.dir, std::move(result.index));
  }
  watch.created.clear();
  ready_ = std::move(done);
}

void LookAhead::FinishReading(const std::string& dir) {
  // The areas worked out before it are finished first, in their order.
  for (size_t i = 0; i < running_.size(); ++i) {
    if (running_[i]->watch.dir != dir) continue;
    for (size_t j = 0; j <= i; ++j) Finish();
    return;
  }
}

void LookAhead::ForgetDirectories() {
  for (std::unique_ptr<Ahead>& ahead : running_) ahead->watch.stale = true;
  while (!running_.empty()) Finish();
  ready_.reset();
  probe_fds_.clear();
  probe_dir_.clear();
}

void LookAhead::WroteIn(const std::string& dir, const std::string& name,
                        bool created) {
  // A few names are written in an area's directory (its backup, its new
  // listing); more than this and the answers are given up.
  constexpr size_t kMostWritten = 32;
  // Called for every write: the areas are looked at where they are.
  auto watch_write = [&](Ahead* ahead, bool running) {
    if (!ahead || ahead->watch.dir != dir) return;
    LookAheadWatch& watch = ahead->watch;
    if (created && running) {
      if (watch.created.size() >= kMostWritten) watch.stale = true;
      watch.created.push_back(name);
    }
    // The listing is handed to the scan only as it was when the hint came
    // (its descriptor is the helper's until it is done).
    watch.wrote_since = true;
    if (watch.Written(name)) return;
    if (watch.written.size() >= kMostWritten) watch.stale = true;
    watch.written.push_back(name);
  };
  for (std::unique_ptr<Ahead>& ahead : running_) watch_write(ahead.get(), true);
  watch_write(ready_.get(), false);
  if (ready_ && ready_->watch.stale) ready_.reset();
}

const std::vector<std::string>* LookAhead::TemporariesIn(
    const std::string& dir) {
  FinishReading(dir);
  if (ready_ && ready_->watch.dir == dir) return &ready_->result.temporaries;
  return nullptr;
}

UniqueFd LookAhead::TakeListing(const std::string& dir, const std::string& name,
                                int64_t* size) {
  FinishReading(dir);
  if (!ready_ || ready_->watch.dir != dir ||
      ready_->watch.listing_name != name || ready_->watch.wrote_since ||
      !ready_->watch.listing_fd.valid())
    return UniqueFd();
  *size = ready_->watch.listing_size;
  return std::move(ready_->watch.listing_fd);
}

void LookAhead::CloseLater(UniqueFd fd) {
  constexpr size_t kMostToClose = 16;
  if (!fd.valid() || !helper_threads_) return;
  if (to_close_.size() >= kMostToClose) to_close_.clear();
  to_close_.push_back(std::move(fd));
}

bool LookAhead::TakeListingPin(const std::string& dir, const std::string& name,
                               int dir_fd, PinnedName* pinned) {
  FinishReading(dir);
  // Only what the program wrote at the listing's own name matters here.
  if (!ready_ || ready_->watch.dir != dir ||
      ready_->watch.listing_name != name || ready_->watch.Written(name) ||
      !ready_->watch.listing_pin.pin.valid())
    return false;
  *pinned = std::move(ready_->watch.listing_pin);
  pinned->dir_fd = dir_fd;
  pinned->name = name;
  return true;
}

bool LookAhead::HandOutAnswers(const std::string& dir,
                               const std::vector<std::string>& names,
                               std::vector<DiskInterface::FileProbe>* results,
                               std::vector<size_t>* unanswered) {
  FinishReading(dir);
  Ahead* ahead = ready_.get();
  if (!ahead || ahead->watch.dir != dir ||
      ahead->watch.next >= ahead->result.names.size())
    return false;
  // The answers are handed out while the names come in the listing's
  // order; a name out of that order (the listing changed since), one the
  // program wrote meanwhile, or one past them is left to the lookup.
  LookAheadWatch& watch = ahead->watch;
  const LookAheadResult& result = ahead->result;
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t k = watch.next;
    if (k < result.names.size() && result.names[k] == names[i]) {
      watch.next = k + 1;
      if (result.answered[k] && !watch.Written(names[i])) {
        (*results)[i] = result.answers[k];
        continue;
      }
    }
    unanswered->push_back(i);
  }
  return true;
}

void LookAhead::ProbeSideBySide(const std::string& dir, size_t count,
                                const std::function<void(int, size_t)>& probe) {
  WorkerPool& pool = Pool();
  // Each thread looks through a descriptor of its own: threads sharing one
  // would all count references on the same open file.  They are opened and
  // closed here, on the calling thread, so that the run's opens and closes
  // come in the same order every time.
  if (probe_dir_ != dir || probe_fds_.empty()) {
    probe_fds_.clear();
    probe_dir_ = dir;
    if (dir.empty()) {
      probe_fds_.resize(pool.Workers());
      for (UniqueFd& fd : probe_fds_) fd.reset(AT_FDCWD);
    } else {
      probe_fds_ = DirectoryFds(dir, pool.Workers());
    }
  }
  pool.ForEach(count, [&](size_t p, unsigned worker) {
    probe(probe_fds_[worker].get(), p);
  });
}

}  // namespace vantrel
