#include "recording/channel_selection.h"

#include <cstdint>

#include "recording/recording_info.h"

ChannelSelection BuildChannelSelection(const std::vector<const DevERFileInfo*>& recordings) {
  // Name to agreed interval in ms; 0 = not mergeable, and it stays 0.
  std::map<std::string, uint32_t> agreed_interval;
  for (size_t position = 0; position < recordings.size(); ++position) {
    const DevERFileInfo& recording = *recordings[position];
    if (recording.Header() == nullptr) continue;
    for (size_t i = 0; i < recording.ChannelCount(); ++i) {
      const KorChannelHeader& channel = recording.Channel(i);
      uint32_t interval = channel.active() != 0 ? channel.sampleInterval() : 0;
      auto [entry, inserted] =
          agreed_interval.try_emplace(channel.name(), position == 0 ? interval : 0u);
      if (!inserted && entry->second != interval) entry->second = 0;
    }
  }
  ChannelSelection selection;
  for (const auto& [name, interval] : agreed_interval) selection[name] = interval != 0;
  return selection;
}
