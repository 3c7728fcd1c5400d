#include "plan/check_consequences.h"

#include <array>

#include "plan/merge_plan.h"

namespace {

using enum WindowWeight;
using enum CommandAction;

constexpr std::array kConsequences = {
    CheckConsequence{check_kind::kMixedSubjects, kAsk, kRefuseUnlessAllowed, ""},
    CheckConsequence{check_kind::kOverlap, kAsk, kWarnBeforeMerging, "recordings overlap"},
    CheckConsequence{check_kind::kSameStart, kNote, kWarnBeforeMerging, ""},
    CheckConsequence{check_kind::kDuplicate, kAsk, kWarnBeforeMerging,
                     "a recording is there twice"},
    CheckConsequence{check_kind::kAllChannelsDropped, kWarning, kWarnBeforeMerging, ""},
    // The merge asks, and the command line answers from --newer-release.
    CheckConsequence{check_kind::kNewerRelease, kWarning, kNone, ""},
    // The merge warns of these itself, as it reaches them.
    CheckConsequence{check_kind::kLongGap, kNote, kNone, ""},
    CheckConsequence{check_kind::kNotInTimeOrder, kWarning, kNone, ""},
    CheckConsequence{check_kind::kDamagedInput, kWarning, kNone, ""},
    CheckConsequence{check_kind::kClockChange, kWarning, kNone, ""},
    // The merge would fail with a full disk; the plan says so.
    CheckConsequence{check_kind::kTooLittleSpace, kBlocks, kNone, ""},
};

constexpr CheckConsequence kUnknown{"", kWarning, kNone, ""};

}  // namespace

const CheckConsequence& ConsequenceOf(std::string_view kind) {
  for (const CheckConsequence& consequence : kConsequences) {
    if (consequence.kind == kind) return consequence;
  }
  return kUnknown;
}
