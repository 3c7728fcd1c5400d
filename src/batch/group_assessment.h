#pragma once

#include "batch/batch_group.h"
#include "merge/merge_setup.h"

namespace platform {
class FileSystem;
}

// The merge of a group, as `kormerge-cli merge` of its files would ask for it: the one place
// where a group becomes a merge request, so that an option given to the batch for every merge
// is added here.
MergeRequest RequestFor(const BatchGroup& group);

// Decides what becomes of a group still planned, before anything is merged: loaded and planned
// as `plan` does it, it is refused when its recordings overlap or one is there twice; when its
// output exists, it is already merged if that file has the planned size and no damage, else
// refused (an existing file is never replaced). With `plan_whole`, the merge is run against an
// output that only counts (a dry run), and a merge that would fail leaves it failed.
void AssessGroup(BatchGroup& group, bool plan_whole, platform::FileSystem& file_system);
