#pragma once

#include "batch/batch.h"
#include "batch/batch_group.h"
#include "merge/merge_setup.h"

// The merge of a group, as `kormerge-cli merge` of its files would ask for it: the one place
// where a group becomes a merge request, for its plan and its merge alike, so that an option of
// the batch for every merge (a field of BatchRunOptions) goes into the request here.
MergeRequest RequestFor(const BatchGroup& group, const BatchRunOptions& run);

// Decides what becomes of a group still planned, before anything is merged: it is busy while
// another run holds its lock (see GroupLockPath); loaded and planned as `plan` does it, it is
// refused when its recordings overlap or one is there twice. When its output exists: a failed
// merge's output makes it failed-earlier (with run.retry_failed, planned, the output to be
// removed first); any other is compared, byte for byte, with what a merge writes now, streamed
// and written nowhere: already merged when they are the same, else outdated (an existing file
// is never replaced). With `plan_whole`, the merge is run against an output that only counts
// (a dry run), and a merge that would fail leaves it failed.
void AssessGroup(BatchGroup& group, bool plan_whole, const BatchRunOptions& run,
                 platform::FileSystem& file_system);

// The same for a group whose lock this run holds (its output appeared since it was assessed).
void AssessLockedGroup(BatchGroup& group, bool plan_whole, const BatchRunOptions& run,
                       platform::FileSystem& file_system);
