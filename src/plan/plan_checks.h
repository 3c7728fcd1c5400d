#pragma once

#include <vector>

#include "plan/merge_plan.h"

class LoadedRecording;

// The checks of a plan, from the recordings in merge order (null where one did not load), the
// plan's files and channels, and whether the order was kept as given.
std::vector<PlanCheck> CheckRecordings(const std::vector<const LoadedRecording*>& recordings,
                                       const MergePlan& plan, bool keep_order);
