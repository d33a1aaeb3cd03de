// The file layer's work ahead of need, and its fan-out to the worker pool.
//
// The file-area pass hints at the next area's directory and listing
// (PrepareLookups) while it works on the area before.  A helper thread
// (BackgroundThread, worker_pool.h) then reads that directory's names and
// the listing, and measures the files the listing names, side by side on
// the pool when the directory is large.  When the area's lookups come, the
// answers worked out ahead are handed out while the names come in the
// listing's order.  A hint changes no answer: one may be as old as its
// hint, but never older than what the program itself wrote there, so what
// the program writes in the directory meanwhile is watched, and too much
// of it drops the work.  Large batches of lookups that were not worked out
// ahead are measured side by side as well (ProbeSideBySide).
//
// The threads' shares are three types, handed over at two points only:
//  - LookAheadJob, what the main thread hands the helper when it starts
//    it: the directory's path, the listing's name and its callback (a
//    plain function), and descriptors the main thread is done with, for
//    the helper to close;
//  - LookAheadResult, what the helper fills, the descriptors it opened
//    included; the main thread takes it back after waiting for the helper
//    (LookAhead::Finish), and not before;
//  - LookAheadWatch, what the main thread keeps alone: the descriptors
//    taken from the result, and what the program wrote in the directory
//    since the hint.
// The directory and the listing are opened on the helper (the listing
// pinned first, as every file the layer reads), and the descriptors the
// main thread lets go of are closed there, so that the main thread's own
// calls per area are the area's work.  What the helper built is freed on
// the main thread once it is done with it: even a directory of 300,000
// names is given back in about 2 ms, far less than its lookups take.
#ifndef VANTREL_FILES_LOOK_AHEAD_H_
#define VANTREL_FILES_LOOK_AHEAD_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/case_blind_resolver.h"
#include "files/disk_hints.h"
#include "files/disk_interface.h"
#include "files/name_index.h"
#include "files/pinned_name.h"
#include "files/worker_pool.h"
#include "support/unique_fd.h"

namespace vantrel {

// What the helper fills in for one directory.
struct LookAheadResult {
  // The directory, opened by the helper; none: it could not be opened,
  // and nothing else was worked out.
  UniqueFd dir_fd;
  NameIndex index;
  std::vector<std::string> temporaries;  // as ReadIndexFrom found them
  // The listing, pinned and opened by the helper for reading, and its size
  // then; none when it is not a regular file that could be opened.
  UniqueFd listing_fd;
  int64_t listing_size = -1;
  // Where the name is the listing itself, no link: its pin, with what
  // its replacement asks of it (pinned_name.h).
  PinnedName listing_pin;
  // When the listing could be read, the names it gives and their answers,
  // in its order; answered[i] is 0 for a name left to the lookup itself.
  std::vector<std::string> names;
  std::vector<DiskInterface::FileProbe> answers;
  std::vector<char> answered;
  // The pool the helper made for a large directory when the job had none.
  std::unique_ptr<WorkerPool> pool;
};

// What the main thread hands the helper for one directory.
struct LookAheadJob {
  std::string dir;           // resolved host directory
  std::string listing_name;  // empty: the directory alone
  DiskHints::ListingNames names_of = nullptr;
  // The pool for a large directory; null: the helper makes one if need be
  // (or, without `may_make_pool`, measures alone).
  WorkerPool* pool = nullptr;
  bool may_make_pool = true;
  // The threads that share the measuring of a smaller directory's files.
  WorkerPool* small_pool = nullptr;
  // The name of a temporary file to make beside the listing, for its
  // replacement (the listing's pin holds it); empty: none.
  std::string temporary_name;
  // Descriptors the main thread let go of, for the helper to close.
  std::vector<int> to_close;
};

// What the main thread keeps about a directory worked out ahead.
struct LookAheadWatch {
  std::string dir;
  // The listing's descriptor, taken from the result, and its size then.
  UniqueFd listing_fd;
  int64_t listing_size = -1;
  PinnedName listing_pin;    // taken from the result, when it has one
  std::string listing_name;  // the name listing_fd was opened by
  // The names of the files the program wrote in `dir` since the hint,
  // whose answers are not handed out, and the names it created there,
  // which the index learns.
  std::vector<std::string> written;
  std::vector<std::string> created;
  bool stale = false;        // dropped whole: too much was written meanwhile
  bool wrote_since = false;  // anything written in `dir` since the hint
  size_t next = 0;           // the next answer to be handed out
  bool Written(const std::string& name) const;
};

// The helper's part: closes what it is handed to close, opens and reads
// the directory and the listing, and measures the files the listing
// names, side by side on the pool for a large directory.
void WorkAhead(const LookAheadJob& job, LookAheadResult* result);

class LookAhead : public DirectoryReadAhead {
 public:
  // Without `helper_threads` no thread is started: hints are not taken and
  // batches are measured on the calling thread.
  LookAhead(CaseBlindResolver& resolver, bool helper_threads)
      : resolver_(resolver), helper_threads_(helper_threads) {}
  ~LookAhead() override { ForgetDirectories(); }
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  bool helper_threads() const { return helper_threads_; }
  // Whether a thread of its own has been started yet.
  bool StartedThreads() const { return pool_ || !helpers_.empty(); }

  // Finishes the work ahead before, then starts reading the board
  // directory `board_dir` and, with `names_of`, the listing
  // `listing_name` there (taken by its name as written) on the helper,
  // and, with a `temporary_name`, making the listing's replacement's
  // temporary file there by that name.
  void Prepare(const std::string& board_dir, const std::string& listing_name,
               DiskHints::ListingNames names_of,
               std::string temporary_name = std::string());

  // Waits for the helper and makes what it worked out the answers of its
  // directory (or drops it when stale).
  void Finish();
  // The resolver is about to read `dir`: what is being read ahead of it is
  // finished first.
  void FinishReading(const std::string& dir) override;
  // Drops what was worked out ahead and the pool's descriptors: another
  // program may have changed the directories.
  void ForgetDirectories();

  // The program writes `name` in the host directory `dir` (`created`: it
  // made the file).
  void WroteIn(const std::string& dir, const std::string& name, bool created);

  // The names that look like temporary files in the host directory `dir`,
  // as read ahead; null when it was not.
  const std::vector<std::string>* TemporariesIn(const std::string& dir);

  // The listing `name` in `dir` as opened for the helper, for the scan to
  // read from its start (*size: its size then): it is opened once per
  // area.  None once anything was written in `dir`, or when another
  // listing was read ahead.
  UniqueFd TakeListing(const std::string& dir, const std::string& name,
                       int64_t* size);

  // The listing `name` in `dir` as pinned for the helper, for its
  // replacement, pinned once per area: false once the program wrote at
  // that name, or when the name is a link.  *pinned then names it in
  // `dir_fd`.
  bool TakeListingPin(const std::string& dir, const std::string& name,
                      int dir_fd, PinnedName* pinned);
  // A descriptor the main thread is done with, closed by the next job (at
  // once without helpers, and a few at a time where no job comes).
  void CloseLater(UniqueFd fd);

  // Hands out the answers worked out ahead for the names of the resolved
  // directory `dir`, each into (*results)[i]; the positions of the names
  // it has none for go to *unanswered.  False, with nothing handed out,
  // when nothing is worked out for `dir`.
  bool HandOutAnswers(const std::string& dir,
                      const std::vector<std::string>& names,
                      std::vector<DiskInterface::FileProbe>* results,
                      std::vector<size_t>* unanswered);

  // Calls probe(directory descriptor, i) for every i below count on a few
  // threads, each with a descriptor of the resolved directory `dir`.
  void ProbeSideBySide(const std::string& dir, size_t count,
                       const std::function<void(int, size_t)>& probe);

 private:
  // A directory worked out ahead: the main thread's part and the helper's.
  // `result` is the helper's from Start until Finish has waited for it.
  struct Ahead {
    LookAheadWatch watch;
    LookAheadResult result;
    size_t helper = 0;  // the one working it out
  };
  // A helper thread, and the threads that share a smaller directory's
  // measuring with it (declared first: the thread's jobs use them, so it
  // ends before them).
  struct Helper {
    std::unique_ptr<WorkerPool> small_pool;
    BackgroundThread thread;
  };

  WorkerPool& Pool();

  CaseBlindResolver& resolver_;
  const bool helper_threads_;
  // The threads that measure many files at once; made at the first batch.
  std::unique_ptr<WorkerPool> pool_;
  // A descriptor of `probe_dir_` for each of them, kept while batches come
  // from the same directory.
  std::string probe_dir_;
  std::vector<UniqueFd> probe_fds_;
  // The areas are worked out this many ahead, each on a helper of its own,
  // so that one helper's work takes two areas' time on the main thread.
  static constexpr size_t kAreasAhead = 2;
  // Being worked out on the helpers, oldest first.
  std::deque<std::unique_ptr<Ahead>> running_;
  std::unique_ptr<Ahead> ready_;  // worked out; answers its directory
  // Descriptors let go of, closed by the next job on the helper.
  std::vector<UniqueFd> to_close_;
  static constexpr unsigned kSmallPoolHelpers = 2;
  // Declared after the pool, which their jobs use: they end first.
  std::vector<std::unique_ptr<Helper>> helpers_;
  size_t next_helper_ = 0;
};

}  // namespace vantrel

#endif  // VANTREL_FILES_LOOK_AHEAD_H_
