/*
 * Shares a loop over indexes among threads, and runs queued jobs in order on one background
 * thread. ForEach publishes the loop's fields under mutex_ and raises round_; Help wakes, claims
 * items through RunItems beside the caller, then lowers busy_, whose zero lets ForEach return.
 * BackgroundThread's Start and Post append to jobs_, and Loop runs each job unlocked, then raises
 * finished_, which WaitFor and Done compare with a job's number.
 */
#include "files/worker_pool.h"

#include <algorithm>

namespace vantrel {

WorkerPool::WorkerPool(unsigned helpers) {
  for (unsigned i = 0; i < helpers; ++i)
    threads_.emplace_back([this, i] { Help(i + 1); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& t : threads_) t.join();
}

unsigned WorkerPool::HelpersForThisMachine() {
  unsigned processors = std::thread::hardware_concurrency();
  if (processors <= 1) return 0;
  return std::min(processors - 1, 7u);
}

// With 3 helpers and 1000 items a run is 1000 / 16 = 62 items; 10 items give 0, raised to 1.
// Relaxed order is enough for next_, since work_ and count_ reach the helpers through mutex_.
void WorkerPool::RunItems(unsigned worker) {
  // Items are taken a run at a time: one shared counter touched for every
  // item, and neighbouring results written by different threads, would
  // cost more than the items themselves.
  const size_t run = std::max<size_t>(
      1, std::min<size_t>(64, count_ / (4 * (threads_.size() + 1))));
  for (;;) {
    size_t first = next_.fetch_add(run, std::memory_order_relaxed);
    if (first >= count_) return;
    size_t end = std::min(count_, first + run);
    for (size_t i = first; i < end; ++i) (*work_)(i, worker);
  }
}

void WorkerPool::ForEach(size_t n,
                         const std::function<void(size_t, unsigned)>& work) {
  if (n == 0) return;
  std::lock_guard<std::mutex> one_loop(callers_);
  if (threads_.empty() || n == 1) {
    for (size_t i = 0; i < n; ++i) work(i, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    count_ = n;
    next_.store(0, std::memory_order_relaxed);
    // Every helper counts, even one that wakes too late to get an item, so work_ and count_ stay
    // put until the last has looked at them.
    busy_ = threads_.size();
    ++round_;
  }
  start_.notify_all();
  RunItems(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  work_ = nullptr;
}

void WorkerPool::Help(unsigned worker) {
  unsigned long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing rounds lets a helper that was not yet waiting at the notify still find the new
      // loop, and keeps it from joining the same loop twice.
      start_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
    }
    RunItems(worker);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

BackgroundThread::BackgroundThread() : thread_([this] { Loop(); }) {}

BackgroundThread::~BackgroundThread() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundThread::Start(std::function<void()> job) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    jobs_.push_back(std::move(job));
    ++posted_;
    busy_ = true;
  }
  changed_.notify_all();
}

uint64_t BackgroundThread::Post(std::function<void()> job) {
  uint64_t number = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    number = ++posted_;
    busy_ = true;
  }
  changed_.notify_all();
  return number;
}

void BackgroundThread::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

void BackgroundThread::WaitFor(uint64_t job) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this, job] { return finished_ >= job; });
}

bool BackgroundThread::Done(uint64_t job) {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_ >= job;
}

void BackgroundThread::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || busy_; });
    if (!busy_) return;  // stopping, nothing left to run
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    // Destroys what the job captured before it counts as finished, and while the lock is free.
    job = nullptr;
    lock.lock();
    ++finished_;
    // Stays true while jobs are queued, so Wait and Start hold out for the whole queue.
    if (jobs_.empty()) busy_ = false;
    // A waiter for this job or for the queue's end.
    changed_.notify_all();
  }
}

}  // namespace vantrel
