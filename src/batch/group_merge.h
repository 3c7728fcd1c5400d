#pragma once

#include <cstddef>
#include <mutex>

#include "batch/batch.h"

// Merges one planned group as `kormerge-cli merge` of its files would, into its output; it ends
// merged or failed. What the merge reports goes to `observer` (may be null) under `lock`, so
// that groups merged at once take turns.
void MergeGroup(BatchGroup& group, size_t index, const BatchRunOptions& run, std::mutex& lock);
