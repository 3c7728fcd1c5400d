#pragma once

#include <iosfwd>
#include <nlohmann/json_fwd.hpp>

#include "plan/merge_plan.h"

// The plan as a person reads it: the order and gaps as a small table, the warnings the merge
// will print, the channels with their reasons, the checks, the predicted output and result.
void PrintPlanText(const MergePlan& plan, std::ostream& out);

// The plan as one JSON object (docs/schemas/plan.schema.json).
void PrintPlanJson(const MergePlan& plan, std::ostream& out);

// One check as the JSON of plan and batch give it.
nlohmann::ordered_json PlanCheckJson(const PlanCheck& check);
