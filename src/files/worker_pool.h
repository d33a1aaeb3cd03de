// Helper threads for the file layer, the only part of the program that
// uses more than one: a few threads that share out a loop over independent
// items, to ask the sizes of many files at once (each stat() is a short
// wait in the kernel, and on a board of a million files those waits, one
// after another, would be most of the run), and one that works ahead on
// the next area's lookups while the program works on the area before.
#ifndef VANTREL_FILES_WORKER_POOL_H_
#define VANTREL_FILES_WORKER_POOL_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel {

class WorkerPool {
 public:
  // `helpers` threads besides the caller's own; 0 runs every loop on the
  // caller's thread alone.
  explicit WorkerPool(unsigned helpers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Calls work(i, worker) once for every i below n, on the helpers and on
  // the calling thread, and returns when all calls have returned.  Loops
  // asked for by two threads run one after the other.  `worker`
  // numbers the thread making the call, from 0 to Workers() - 1, so that
  // each may keep something of its own.  Calls must not touch what another
  // thread's calls touch.
  void ForEach(size_t n, const std::function<void(size_t, unsigned)>& work);
  // The caller's thread and the helpers.
  unsigned Workers() const {
    return static_cast<unsigned>(threads_.size()) + 1;
  }

  // Helpers for this machine: one fewer than its processors, at most 7
  // (the lookups of one area's files do not share out further).
  static unsigned HelpersForThisMachine();

 private:
  void Help(unsigned worker);
  void RunItems(unsigned worker);

  std::vector<std::thread> threads_;
  std::mutex callers_;  // one loop at a time
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(size_t, unsigned)>* work_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  size_t busy_ = 0;          // helpers inside the current loop
  unsigned long round_ = 0;  // counts the loops, to wake helpers once each
  bool stopping_ = false;
};

// One helper thread that runs a job at a time in the background: work
// started ahead of need and waited for when it is needed.  A thread made
// once saves starting one for every job.
class BackgroundThread {
 public:
  BackgroundThread();
  // Waits for the job that is running, then ends the thread.
  ~BackgroundThread();
  BackgroundThread(const BackgroundThread&) = delete;
  BackgroundThread& operator=(const BackgroundThread&) = delete;

  // Starts `job` on the helper after the job before it has returned.
  void Start(std::function<void()> job);
  // Queues `job` to run after every job started or queued before it, and
  // returns at once: a queue of waits for the disk that must keep their
  // order.  The job's number, for WaitFor and Done.
  uint64_t Post(std::function<void()> job);
  // Returns when the job started last has returned; at once when none was.
  void Wait();
  // Returns when the job numbered `job` (and so every job before it) has
  // returned; Done tells whether it has.
  void WaitFor(uint64_t job);
  bool Done(uint64_t job);

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;  // a job is waiting or running
  bool stopping_ = false;
  uint64_t posted_ = 0;    // jobs started or queued
  uint64_t finished_ = 0;  // jobs returned
  std::thread thread_;
};

}  // namespace vantrel

#endif  // VANTREL_FILES_WORKER_POOL_H_
