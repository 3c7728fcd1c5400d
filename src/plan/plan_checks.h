#pragma once

#include <vector>

#include "plan/merge_plan.h"

class DevERFileInfo;

// The checks of a plan, from the recordings in merge order (null where one did not load), the
// plan's files and channels, and whether the order was kept as given.
std::vector<PlanCheck> CheckRecordings(const std::vector<const DevERFileInfo*>& recordings,
                                       const MergePlan& plan, bool keep_order);
