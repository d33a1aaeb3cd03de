#include "support/look_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string_view>
#include <utility>

#include "support/board_paths.h"
#include "support/pinned_name.h"
#include "support/real_files.h"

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

}  // namespace

void WorkAhead(const LookAheadJob& job, LookAheadResult* result) {
  result->index = ReadIndexFrom(job.dir_fd, &result->temporaries);
  if (job.listing_fd >= 0 && job.names_of) {
    // The main thread opened the listing for this and closes it; only this
    // thread reads it.
    RealInputFile listing(job.listing_fd, /*owns_fd=*/false);
    job.names_of(listing, kMostNamesAhead, &result->names);
    const size_t count = result->names.size();
    std::vector<Candidates> candidates(count);
    for (size_t i = 0; i < count; ++i)
      candidates[i] = CandidatesFor(result->index, result->names[i]);
    result->answers.assign(count, DiskInterface::FileProbe());
    result->answered.assign(count, 0);
    auto measure = [&](size_t i, int dir_fd) {
      if (!candidates[i].first) return;
      result->answers[i] = Measure(dir_fd, job.dir, candidates[i]);
      result->answered[i] = 1;
    };
    if (job.probe_fds.empty()) {
      for (size_t i = 0; i < count; ++i) measure(i, job.dir_fd);
    } else {
      job.pool->ForEach(count, [&](size_t i, unsigned worker) {
        measure(i, job.probe_fds[worker]);
      });
    }
  }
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
                        DiskHints::ListingNames names_of) {
  // A hint changes no answer, so without helpers it is simply not taken.
  if (!helper_threads_) return;
  // What was worked out for the area before this one is what its lookups
  // will be answered from.
  Finish();
  std::string mapped, dir;
  if (!MapBoardDirectory(board_dir, resolver_.drives(), &mapped)) return;
  if (!resolver_.ResolveDir(mapped, &dir) || dir.empty() ||
      resolver_.KeptIndexOf(dir) || (ready_ && ready_->watch.dir == dir))
    return;
  // The files of a directory of a few hundred names are measured by the
  // helper alone, through the directory's own descriptor; a larger one's
  // by the pool, each thread through a descriptor of its own.
  constexpr off_t kWorthThreads = 16384;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return;
  auto ahead = std::make_unique<Ahead>();
  LookAheadWatch& watch = ahead->watch;
  watch.dir = dir;
  watch.dir_fd.reset(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!watch.dir_fd.valid()) return;
  LookAheadJob job;
  // The listing is taken by its name as written; one in another case gets
  // its directory read ahead only.
  if (names_of && !listing_name.empty() &&
      listing_name.find_first_of("\\/") == std::string::npos) {
    // Opened as the scan opens it, without a word: the scan tells of a
    // listing that is not read.
    PinnedName listing;
    PinName(watch.dir_fd.get(), listing_name, /*follow_as_kernel=*/true,
            &listing);
    if (listing.pin.valid() && S_ISREG(listing.st.st_mode))
      watch.listing_fd.reset(OpenPinned(listing, O_RDONLY));
    watch.listing_name = listing_name;
    if (watch.listing_fd.valid()) job.names_of = names_of;
    if (watch.listing_fd.valid() && st.st_size >= kWorthThreads)
      watch.probe_fds = DirectoryFds(dir, Pool().Workers());
  }
  if (!background_) background_ = std::make_unique<BackgroundThread>();
  job.dir = dir;
  job.dir_fd = watch.dir_fd.get();
  job.listing_fd = watch.listing_fd.get();
  for (const UniqueFd& fd : watch.probe_fds) job.probe_fds.push_back(fd.get());
  job.pool = pool_.get();
  running_ = std::move(ahead);
  // The hand-over: the job goes to the helper by value (and its few bytes
  // are freed there with it; nothing else is), and running_->result is the
  // helper's to fill until Finish() has waited for it.
  background_->Start([job = std::move(job), result = &running_->result] {
    WorkAhead(job, result);
  });
}

void LookAhead::Finish() {
  if (!running_) return;
  background_->Wait();
  // The helper is done: the result is the main thread's again, and this
  // is the one place it is taken back.
  std::unique_ptr<Ahead> done = std::move(running_);
  LookAheadWatch& watch = done->watch;
  // The directory's descriptor serves its lookups from now on.
  if (!watch.stale) resolver_.KeepDirFd(watch.dir, &watch.dir_fd);
  watch.dir_fd.reset();
  watch.probe_fds.clear();
  ready_.reset();
  if (watch.stale) return;
  if (!resolver_.KeptIndexOf(watch.dir)) {
    for (const std::string& name : watch.created) done->result.index.Add(name);
    resolver_.KeepIndex(watch.dir, std::move(done->result.index));
  }
  watch.created.clear();
  ready_ = std::move(done);
}

void LookAhead::FinishReading(const std::string& dir) {
  if (running_ && running_->watch.dir == dir) Finish();
}

void LookAhead::ForgetDirectories() {
  if (running_) running_->watch.stale = true;
  Finish();
  ready_.reset();
  probe_fds_.clear();
  probe_dir_.clear();
}

void LookAhead::WroteIn(const std::string& dir, const std::string& name,
                        bool created) {
  // A few names are written in an area's directory (its backup, its new
  // listing); more than this and the answers are given up.
  constexpr size_t kMostWritten = 32;
  for (Ahead* ahead : {running_.get(), ready_.get()}) {
    if (!ahead || ahead->watch.dir != dir) continue;
    LookAheadWatch& watch = ahead->watch;
    if (created && ahead == running_.get()) {
      if (watch.created.size() >= kMostWritten) watch.stale = true;
      watch.created.push_back(name);
    }
    // The listing is handed to the scan only as it was when the hint came
    // (its descriptor is the helper's until it is done).
    watch.wrote_since = true;
    if (watch.Written(name)) continue;
    if (watch.written.size() >= kMostWritten) watch.stale = true;
    watch.written.push_back(name);
  }
  if (ready_ && ready_->watch.stale) ready_.reset();
}

const std::vector<std::string>* LookAhead::TemporariesIn(
    const std::string& dir) {
  FinishReading(dir);
  if (ready_ && ready_->watch.dir == dir) return &ready_->result.temporaries;
  return nullptr;
}

UniqueFd LookAhead::TakeListing(const std::string& dir,
                                const std::string& name) {
  FinishReading(dir);
  if (!ready_ || ready_->watch.dir != dir ||
      ready_->watch.listing_name != name || ready_->watch.wrote_since ||
      !ready_->watch.listing_fd.valid())
    return UniqueFd();
  UniqueFd fd = std::move(ready_->watch.listing_fd);
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) return UniqueFd();
  return fd;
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
