#pragma once

#include <cstddef>
#include <functional>

class StopRequest;

// Calls `job` once for each index below `count`, in index order, on up to `jobs` threads (on
// the calling thread alone for one job), and waits for them. Once `stop` (may be null) is
// asked, no further index is started; returns how many were.
size_t RunJobs(size_t count, size_t jobs, const StopRequest* stop,
               const std::function<void(size_t)>& job);
