#pragma once

#include <iosfwd>

#include "plan/merge_plan.h"

// The plan as a person reads it: the order and gaps as a small table, the warnings the merge
// will print, the channels with their reasons, the checks, the predicted output and result.
void PrintPlanText(const MergePlan& plan, std::ostream& out);

// The plan as one JSON object (keys documented in the README).
void PrintPlanJson(const MergePlan& plan, std::ostream& out);
