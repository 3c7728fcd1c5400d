#include "merge/merge_messages.h"

#include <cstdio>

std::string NewerReleaseNotice() {
  return std::string("Your Windows software should be updated. Please contact ") + kSupportAddress;
}

std::string FormatMessage(const char* format, size_t first, size_t second) {
  char text[256];
  std::snprintf(text, sizeof text, format, static_cast<int>(first), static_cast<int>(second));
  return text;
}

const char* EngineMessage(HeaderRule rule) {
  switch (rule) {
    case HeaderRule::kMagic:
      return kHeaderNotRecognized;
    case HeaderRule::kByteOrder:
      return kByteOrderNotSupported;
    case HeaderRule::kTag:
      return kIllegalHeaderTag;
    case HeaderRule::kVersion:
      return kUnsupportedVersion;
    case HeaderRule::kChannelCount:
      return kTooManyChannels;
  }
  return "";
}

const char* StopMessage(StopReason reason) {
  switch (reason) {
    case StopReason::kStoppedByUser:
      return kStoppedByUser;
    case StopReason::kLogFailed:
      return kLogFailed;
    default:
      return kInterrupted;
  }
}
