/*
 * Builds the engine's texts that carry values: the question about an input from a newer recorder
 * release, the line recording the answer and the error after Abort, "%d" filling, and the error
 * for each stop reason.
 */
#include "merge/merge_messages.h"

#include "platform/number_text.h"

namespace {

// "release 0x00010A00": the whole word, as the header holds it.
std::string ReleaseText(uint32_t release) {
  return "release 0x" + platform::HexText(release, 8);
}

}  // namespace

std::string NewerReleaseQuestionText(const std::string& path, uint32_t release) {
  return path + " was written by recorder " + ReleaseText(release) +
         ", newer than this program knows.\n\nIgnore merges it all the same, dropping what this "
         "program cannot read of it. Retry asks again. Abort stops the merge.";
}

std::string NewerReleaseAnswerLine(uint32_t release, platform::Answer answer) {
  const std::string asked = "newer recorder " + ReleaseText(release) + ": ";
  // Only the Ignore line is a warning. Abort breaks out to the return below, which also covers any
  // value outside the three answers.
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
  std::string text = format;
  // Each pass fills the first "%d" still left, so `first` goes to the earlier one.
  // kInvalidPacketSize with 70000 gives "invalid packet size: 70000 bytes". A third "%d" would
  // stay as written.
  for (const size_t number : {first, second}) {
    const size_t at = text.find("%d");
    if (at == std::string::npos) break;
    text.replace(at, 2, platform::DecimalText(static_cast<int64_t>(number)));
  }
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
    // Any other reason falls back to kInterrupted.
    default:
      return kInterrupted;
  }
}
