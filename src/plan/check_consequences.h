#pragma once

#include <string_view>

// What each front end does with a check of each kind that the plan gives: one table, so that a
// kind is decided for the window, `kormerge-cli merge` and a batch in one place.

// In the window's check list.
enum class WindowWeight {
  kNote,     // describes the recordings
  kWarning,  // a person should know it; the merge goes on
  kAsk,      // Merge asks first, No the default
  kBlocks,   // the merge would fail: Merge stays disabled until it is dealt with
};

// Before `kormerge-cli merge` starts.
enum class CommandAction {
  kNone,                 // the merge warns or asks about it itself, or only the plan tells it
  kWarnBeforeMerging,    // a warning on standard error and in the log
  kRefuseUnlessAllowed,  // a usage error unless --allow-mixed-subjects
};

struct CheckConsequence {
  std::string_view kind;  // one of check_kind (plan/merge_plan.h)
  WindowWeight window;
  CommandAction command;
  // Which to keep is a person's decision: a batch refuses the group, saying this; empty when it
  // does not.
  std::string_view batch_refusal;
};

// The consequences of `kind`; an unknown kind is a warning everywhere and refuses nothing.
const CheckConsequence& ConsequenceOf(std::string_view kind);
