#include "merge/merge_messages.h"

#include <cstdio>

namespace {

// "release 0x00010A00": the whole word, as the header holds it.
std::string ReleaseText(uint32_t release) {
  char text[32];
  std::snprintf(text, sizeof text, "release 0x%08X", static_cast<unsigned>(release));
  return text;
}

}  // namespace

std::string NewerReleaseQuestionText(const std::string& path, uint32_t release) {
  return path + " was written by recorder " + ReleaseText(release) +
         ", newer than this program knows.\n\nIgnore merges it all the same, dropping what this "
         "program cannot read of it. Retry asks again. Abort stops the merge.";
}

std::string NewerReleaseAnswerLine(uint32_t release, platform::Answer answer) {
  const std::string asked = "newer recorder " + ReleaseText(release) + ": ";
  switch (answer) {
    case platform::Answer::kIgnore:
      return "WARNING: " + asked + "answered Ignore: merging it, dropping what cannot be read";
    case platform::Answer::kRetry:
      return asked + "answered Retry: asking again";
    case platform::Answer::kAbort:
      break;
  }
  return asked + "answered Abort: stopping the merge";
}

std::string NewerReleaseAbortedText(uint32_t release) {
  return "Aborted: written by recorder " + ReleaseText(release) + ", newer than this program knows";
}

std::string FormatMessage(const char* format, size_t first, size_t second) {
  char text[256];
  std::snprintf(text, sizeof text, format, static_cast<int>(first), static_cast<int>(second));
  return text;
}

const char* StopMessage(StopReason reason) {
  switch (reason) {
    case StopReason::kStoppedByUser:
      return kStoppedByUser;
    case StopReason::kLogFailed:
      return kLogFailed;
    case StopReason::kReportFailed:
      return kReportFailed;
    default:
      return kInterrupted;
  }
}
