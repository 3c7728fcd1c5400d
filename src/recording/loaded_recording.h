#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "recording/header_reader.h"

// A recording whose header, channel headers and summary have been loaded, with the file's
// length; its file is closed again.
class LoadedRecording : public RecordingHeaderReader {
 public:
  LoadedRecording() = default;
  explicit LoadedRecording(platform::FileSystem& file_system)
      : RecordingHeaderReader(file_system) {}
  ~LoadedRecording() override = default;

  // Opens, validates, measures and closes; false with ErrorText() set on failure.
  bool Load(const std::string& path);
  uint64_t FileSize() const { return identity_.size; }
  // Which file was loaded, and how it was then, so that a merge can tell it is still that.
  const platform::FileIdentity& Identity() const { return identity_; }

 private:
  platform::FileIdentity identity_;
};

// Chronological order of loaded recordings by their start time in calendar seconds; a start
// time that converts to -1 comes first. A strict weak order.
bool StartsBefore(const LoadedRecording& a, const LoadedRecording& b);

// 1000 / sampleInterval in Hz; positive infinity for an interval of 0.
double SampleRateHz(const KorChannelHeader& channel);
