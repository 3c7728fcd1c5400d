/*
 * Loads a recording's headers through RecordingHeaderReader, records the file's identity while it
 * is still open, then closes it, keeping the loaded data.
 */
#include "recording/loaded_recording.h"

#include "platform/file_error.h"
#include "platform/file_system.h"
#include "recording/time_stamp.h"

bool LoadedRecording::Load(const std::string& path) {
  // Reset first so that any failed load leaves an empty identity.
  identity_ = {};
  if (!Open(path)) return false;
  try {
    if (File()) identity_ = File()->Identity();
    Close(false);
  } catch (const platform::FileError& error) {
    // Measuring or closing the open file failed: a failed load, never a throw.
    identity_ = {};
    Abandon(error.Text());
    return false;
  }
  return true;
}

bool StartsBefore(const LoadedRecording& a, const LoadedRecording& b) {
  return TimeStampToSeconds(a.Header()->startTime()) < TimeStampToSeconds(b.Header()->startTime());
}

double SampleRateHz(const KorChannelHeader& channel) {
  // An interval of 4 ms gives 250 Hz.
  return 1000.0 / static_cast<double>(channel.sampleInterval());
}
