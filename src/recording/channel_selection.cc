/*
 * Decides, per channel name, whether a merge of several recordings writes that channel, and if
 * not, why. ExplainChannelSelection walks the recordings in order and keeps one Agreement per
 * name. The earliest recording's header fixes the interval, later headers can only break it, and a
 * name first seen later collects the files that carry it. RepeatedChannelNames then overrides the
 * reason for names repeated inside one recording, and BuildChannelSelection turns each reason into
 * merged (empty) or not.
 */
#include "recording/channel_selection.h"

#include <cstdint>

#include "recording/loaded_recording.h"

namespace {

// What the headers of one name have said so far.
struct Agreement {
  uint32_t interval = 0;             // agreed interval in ms; 0 = not mergeable, and it stays 0
  std::string reason;                // why not, once it is 0
  // Once this is non-empty, every later header of the name only adds its path here and is never
  // compared. A path appears once for each channel that carries the name.
  std::vector<std::string> only_in;  // a name first seen after the earliest recording: where
};

std::string Ms(uint32_t interval) {
  return std::to_string(interval) + " ms";
}

// Why a header that says `interval` (0 when inactive or without a rate) breaks the agreement.
std::string Disagreement(const KorChannelHeader& channel, uint32_t agreed,
                         const std::string& path) {
  // Only called when the intervals differ and the agreed one is non-zero, so an active header here
  // has another rate, which may be 0 ms: 4 agreed against 0 seen gives "sample interval 0 ms in
  // b.tsd, 4 ms in the earliest recording".
  if (channel.active() == 0) return "inactive in " + path;
  return "sample interval " + Ms(channel.sampleInterval()) + " in " + path + ", " + Ms(agreed) +
         " in the earliest recording";
}

void FirstHeader(Agreement& entry, const KorChannelHeader& channel, bool earliest,
                 const std::string& path) {
  if (!earliest) {
    entry.only_in.push_back(path);
    return;
  }
  entry.interval = channel.active() != 0 ? channel.sampleInterval() : 0;
  if (channel.active() == 0)
    entry.reason = "not active in the earliest recording";
  else if (entry.interval == 0)
    entry.reason = "sample interval 0 ms in the earliest recording";
}

std::string OnlyIn(const std::vector<std::string>& paths) {
  std::string text = "only in ";
  for (size_t i = 0; i < paths.size(); ++i) {
    // Puts commas between paths and " and " before the last: {a, b, c} gives "only in a, b and c",
    // and a single path gives "only in a".
    text += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i];
  }
  return text + ", not in the earliest recording";
}

}  // namespace

std::map<std::string, std::string> ExplainChannelSelection(
    const std::vector<const LoadedRecording*>& recordings) {
  std::map<std::string, Agreement> agreements;
  for (size_t position = 0; position < recordings.size(); ++position) {
    const LoadedRecording& recording = *recordings[position];
    if (recording.Header() == nullptr) continue;
    for (size_t i = 0; i < recording.ChannelCount(); ++i) {
      const KorChannelHeader& channel = recording.Channel(i);
      auto [entry, inserted] = agreements.try_emplace(channel.name());
      Agreement& agreement = entry->second;
      if (inserted) {
        FirstHeader(agreement, channel, position == 0, recording.FilePath());
        continue;
      }
      if (!agreement.only_in.empty()) {
        agreement.only_in.push_back(recording.FilePath());
        continue;
      }
      const uint32_t interval = channel.active() != 0 ? channel.sampleInterval() : 0;
      // Once the interval is 0 it stays 0, so the reason kept is the one from the first
      // disagreement.
      if (agreement.interval != 0 && interval != agreement.interval) {
        agreement.reason = Disagreement(channel, agreement.interval, recording.FilePath());
        agreement.interval = 0;
      }
    }
  }
  std::map<std::string, std::string> reasons;
  for (const auto& [name, agreement] : agreements) {
    reasons[name] = !agreement.only_in.empty() ? OnlyIn(agreement.only_in) : agreement.reason;
  }
  // Applied last, so a repeated name's reason replaces any other reason, including an empty one.
  for (const auto& [name, reason] : RepeatedChannelNames(recordings)) reasons[name] = reason;
  return reasons;
}

std::map<std::string, std::string> RepeatedChannelNames(
    const std::vector<const LoadedRecording*>& recordings) {
  std::map<std::string, std::string> repeated;
  for (const LoadedRecording* recording : recordings) {
    if (recording->Header() == nullptr) continue;
    std::map<std::string, size_t> uses;
    for (size_t i = 0; i < recording->ChannelCount(); ++i) ++uses[recording->Channel(i).name()];
    for (const auto& [name, count] : uses) {
      if (count < 2) continue;
      // try_emplace keeps the first recording in order that repeats the name; later repeats leave
      // it unchanged.
      repeated.try_emplace(
          name, "used by " + std::to_string(count) + " channels of " + recording->FilePath());
    }
  }
  return repeated;
}

ChannelSelection BuildChannelSelection(const std::vector<const LoadedRecording*>& recordings) {
  ChannelSelection selection;
  for (const auto& [name, reason] : ExplainChannelSelection(recordings)) {
    // An empty reason is the only thing that marks a channel as merged.
    selection[name] = reason.empty();
  }
  return selection;
}
