#include "files/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

// Every item is worked on exactly once, loop after loop, with and without
// helpers, and a loop returns only when all its items are done.
TEST(WorkerPoolTest, EveryItemOnceInEveryLoop) {
  for (unsigned helpers : {0u, 1u, 3u}) {
    SCOPED_TRACE(helpers);
    WorkerPool pool(helpers);
    for (size_t n : {0u, 1u, 2u, 17u, 1000u}) {
      std::vector<std::atomic<int>> hits(n);
      std::vector<std::atomic<int>> by_worker(pool.Workers());
      pool.ForEach(n, [&](size_t i, unsigned worker) {
        hits[i].fetch_add(1);
        by_worker.at(worker).fetch_add(1);
      });
      for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(1, hits[i].load()) << n << " " << i;
    }
  }
}

// Two threads asking for loops at once get them one after the other, each
// loop whole.
TEST(WorkerPoolTest, LoopsOfTwoThreadsDoNotMix) {
  WorkerPool pool(3);
  std::vector<std::atomic<int>> a(5000), b(5000);
  std::thread other([&] {
    for (int round = 0; round < 20; ++round)
      pool.ForEach(b.size(), [&](size_t i, unsigned) { b[i].fetch_add(1); });
  });
  for (int round = 0; round < 20; ++round)
    pool.ForEach(a.size(), [&](size_t i, unsigned) { a[i].fetch_add(1); });
  other.join();
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(20, a[i].load()) << i;
    ASSERT_EQ(20, b[i].load()) << i;
  }
}

// Jobs run one at a time in the order started; Wait returns when the last
// is done, and the end waits for a job still running.
TEST(BackgroundThreadTest, JobsRunInTurnAndAreWaitedFor) {
  std::vector<int> order;
  {
    BackgroundThread background;
    background.Wait();  // nothing started
    for (int i = 0; i < 50; ++i)
      background.Start([&order, i] { order.push_back(i); });
    background.Wait();
    ASSERT_EQ(50u, order.size());
    background.Start([&order] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      order.push_back(50);
    });
  }
  ASSERT_EQ(51u, order.size());
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(i, order[i]);
}

// Posted jobs queue behind the running one and keep their order; posting
// never waits.
TEST(BackgroundThreadTest, PostedJobsQueueInOrder) {
  std::vector<int> order;
  std::mutex gate;
  gate.lock();
  {
    BackgroundThread background;
    background.Post([&gate, &order] {
      std::lock_guard<std::mutex> held(gate);
      order.push_back(0);
    });
    for (int i = 1; i < 50; ++i)
      background.Post([&order, i] { order.push_back(i); });
    EXPECT_FALSE(background.Done(1));
    gate.unlock();  // every job was posted while the first one waited
    // A job's number tells when it, and every job before it, is done.
    background.WaitFor(25);
    EXPECT_TRUE(background.Done(25));
    background.Wait();
    ASSERT_EQ(50u, order.size());
    EXPECT_TRUE(background.Done(50));
    background.Start([&order] { order.push_back(50); });
    background.Post([&order] { order.push_back(51); });
  }
  ASSERT_EQ(52u, order.size());
  for (int i = 0; i <= 51; ++i) EXPECT_EQ(i, order[i]);
}

}  // namespace
}  // namespace vantrel
