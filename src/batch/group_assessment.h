#pragma once

#include "batch/batch.h"
#include "batch/batch_group.h"
#include "merge/merge_setup.h"

// The merge of a group, as `kormerge-cli merge` of its files would ask for it: the one place
// where a group becomes a merge request, for its plan and its merge alike, so that an option of
// the batch for every merge (a field of BatchRunOptions) goes into the request here.
MergeRequest RequestFor(const BatchGroup& group, const BatchRunOptions& run);

// Decides what becomes of a group still planned, before anything is merged: loaded and planned
// as `plan` does it, it is refused when its recordings overlap or one is there twice; when its
// output exists, it is already merged if that file has the planned size and no damage, else
// refused (an existing file is never replaced). With `plan_whole`, the merge is run against an
// output that only counts (a dry run), and a merge that would fail leaves it failed.
void AssessGroup(BatchGroup& group, bool plan_whole, const BatchRunOptions& run,
                 platform::FileSystem& file_system);
