/*
 * Loads a recording's headers like LoadedRecording but keeps only the file's length. It also
 * orders recordings by start time and computes a channel's sample rate as 1000 / interval.
 */
#include "recording/recording_info.h"

#include "platform/file_error.h"
#include "platform/file_system.h"
#include "recording/time_stamp.h"

bool DevERFileInfo::Load(const std::string& path) {
  // Zeroed first so a failed load reports size 0.
  file_size_ = 0;
  if (!Open(path)) return false;
  try {
    // After a successful Open the file is open, so Length is measured before Close(false).
    file_size_ = File() ? File()->Length() : 0;
    Close(false);
  } catch (const platform::FileError& error) {
    // Measuring or closing the open file failed: a failed load, never a throw.
    file_size_ = 0;
    Abandon(error.Text());
    return false;
  }
  return true;
}

bool StartsBefore(const DevERFileInfo& a, const DevERFileInfo& b) {
  return TimeStampToSeconds(a.Header()->startTime()) < TimeStampToSeconds(b.Header()->startTime());
}

double SampleRateHz(const KorChannelHeader& channel) {
  return 1000.0 / static_cast<double>(channel.sampleInterval());
}
