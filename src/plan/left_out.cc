/*
 * Words what a plan leaves out of a merge: the channels it marks as not merged and the packets it
 * expects to drop from each file. PlannedDrops sums each file's drops by kind, and LeftOutText
 * joins those sums and a channel count into one line.
 */
#include "plan/left_out.h"

#include <algorithm>
#include <iterator>

namespace {

// Counted(1, "channel") gives "1 channel"; Counted(3, "channel") gives "3 channels".
std::string Counted(uint64_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

std::string ChannelNotMergedText(const PlannedChannel& channel) {
  return "channel " + channel.name + " is not merged: " + channel.reason +
         "; its packets are dropped";
}

std::vector<PlannedChannel> ChannelsNotMerged(const MergePlan& plan) {
  std::vector<PlannedChannel> channels;
  std::copy_if(plan.channels.begin(), plan.channels.end(), std::back_inserter(channels),
               [](const PlannedChannel& channel) { return !channel.merged; });
  return channels;
}

std::vector<std::string> ChannelsNotMergedTexts(const MergePlan& plan) {
  std::vector<std::string> texts;
  for (const PlannedChannel& channel : ChannelsNotMerged(plan)) {
    texts.push_back(ChannelNotMergedText(channel));
  }
  return texts;
}

DropCounts PlannedDrops(const MergePlan& plan) {
  DropCounts counts{};
  for (const PlannedFile& file : plan.files) {
    for (const PlannedDrop& drop : file.dropped) {
      // Drops of one kind from every file add into the same slot.
      DropCount& count = counts[static_cast<size_t>(drop.kind)];
      count.packets += drop.packets;
      count.bytes += drop.bytes;
    }
  }
  return counts;
}

std::string LeftOutText(size_t channels_left_out, const DropCounts& dropped) {
  std::string text;
  if (channels_left_out != 0) text = Counted(channels_left_out, "channel") + " left out";
  std::string packets;
  // Kinds are listed in kDropRules order, and kinds with no packets are skipped.
  for (const DropRule& rule : kDropRules) {
    const DropCount& count = dropped[static_cast<size_t>(rule.kind)];
    if (count.packets == 0) continue;
    packets += (packets.empty() ? "" : ", ") + std::to_string(count.packets) + " " + rule.id +
               (count.packets == 1 ? " packet" : " packets");
  }
  // For example, (2, no drops) gives "2 channels left out"; with drops, "; dropped: " joins the
  // two parts. With nothing left out, the text is empty.
  if (!packets.empty()) text += (text.empty() ? "dropped: " : "; dropped: ") + packets;
  return text;
}
