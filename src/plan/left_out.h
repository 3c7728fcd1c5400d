#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plan/merge_plan.h"
#include "recording/drop_rules.h"

// What a merge leaves out, in the words that `merge`, `batch` and the window all give: nothing
// leaves without a word.

// Why `channel` (one the plan leaves out) is not merged, as a warning before the merge starts:
// "channel EEG-C3 is not merged: <the plan's reason>; its packets are dropped".
std::string ChannelNotMergedText(const PlannedChannel& channel);

// The channels of `plan` that are not merged, in the plan's order; and their texts.
std::vector<PlannedChannel> ChannelsNotMerged(const MergePlan& plan);
std::vector<std::string> ChannelsNotMergedTexts(const MergePlan& plan);

// Every packet the merge dropped of `plan`'s files, by reason.
DropCounts PlannedDrops(const MergePlan& plan);

// For the end of a run: "1 channel left out; dropped: 12 tag-9 packets, 3 unknown-tag packets"
// (every reason of the drop table, with or without its own log line), either half left away
// when it is nothing; empty when nothing was left out.
std::string LeftOutText(size_t channels_left_out, const DropCounts& dropped);
