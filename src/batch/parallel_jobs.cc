/*
 * Hands out indices from a shared atomic counter, so each index goes to exactly one worker, and
 * counts how many jobs began.
 */
#include "batch/parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "merge/stop_request.h"

size_t RunJobs(size_t count, size_t jobs, const StopRequest* stop,
               const std::function<void(size_t)>& job) {
  std::atomic<size_t> next = 0;
  std::atomic<size_t> started = 0;
  auto work = [&] {
    for (;;) {
      if (stop != nullptr && stop->Requested()) return;
      const size_t index = next++;
      if (index >= count) return;
      ++started;
      job(index);
    }
  };
  // Zero jobs count as one, and no more threads start than there are indices; with count 0 no
  // thread is created and work returns at once.
  const size_t threads = std::min(std::max<size_t>(jobs, 1), count);
  if (threads <= 1) {
    work();
    return started;
  }
  std::vector<std::thread> workers;
  for (size_t i = 0; i < threads; ++i) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  return started;
}
