/*
 * Runs a numbered batch of work on a fixed set of helper threads plus the calling thread. ForEach
 * publishes the batch under the mutex and raises the round number; the woken helpers and the
 * caller then draw indices from one shared atomic counter until it passes the count. ForEach
 * returns once the last helper has reported back.
 */
#include "support/worker_pool.h"

#include <algorithm>

namespace vantrel {

WorkerPool::WorkerPool(unsigned helpers) {
  for (unsigned i = 0; i < helpers; ++i) threads_.emplace_back([this] { Help(); });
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
  return std::min(processors - 1, 3u);
}

void WorkerPool::RunItems() {
  for (;;) {
    size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    (*work_)(i);
  }
}

void WorkerPool::ForEach(size_t n, const std::function<void(size_t)>& work) {
  if (n == 0) return;
  if (threads_.empty() || n == 1) {
    for (size_t i = 0; i < n; ++i) work(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    count_ = n;
    next_.store(0, std::memory_order_relaxed);
    // Each helper must report back for each round, even one that finds no items left, so work_ and
    // count_ cannot change under a late waker.
    busy_ = threads_.size();
    ++round_;
  }
  start_.notify_all();
  RunItems();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  work_ = nullptr;
}

void WorkerPool::Help() {
  unsigned long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
    }
    RunItems();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

}  // namespace vantrel
