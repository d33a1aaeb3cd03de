#include "support/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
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
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(1, hits[i].load()) << n << " " << i;
    }
  }
}

}  // namespace
}  // namespace vantrel
