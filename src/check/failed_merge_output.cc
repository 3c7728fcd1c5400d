/*
 * Recognises a failed merge's partial output by its last line. FailedMergeOutputError reads at
 * most kFailedMergeEndingSize bytes from the end of the file and hands them to
 * FailedMergeErrorAtEnd. That function takes the text after the line's start as the error.
 */
#include "check/failed_merge_output.h"

#include <memory>

#include "platform/file_error.h"
#include "platform/file_system.h"

std::optional<std::string> FailedMergeErrorAtEnd(std::string_view ending) {
  if (ending.size() < kFailedMergeTrailerStart.size() + 1 || ending.back() != '\n') {
    return std::nullopt;
  }
  // Searches back from the byte before the final line break, so the break it finds ends the
  // previous line; with no such break the line's start is out of view and nothing is taken.
  const size_t line_break = ending.rfind('\n', ending.size() - 2);
  if (line_break == std::string_view::npos) return std::nullopt;
  // Takes the bytes between the two breaks, excluding both.
  const std::string_view line = ending.substr(line_break + 1, ending.size() - line_break - 2);
  if (line.size() > kLongestFailedMergeLine || !line.starts_with(kFailedMergeLineStart)) {
    return std::nullopt;
  }
  return std::string(line.substr(kFailedMergeLineStart.size()));
}

std::optional<std::string> FailedMergeOutputError(const std::string& path,
                                                  platform::FileSystem& file_system) {
  std::string ending;
  try {
    const std::unique_ptr<platform::InputFile> file = file_system.OpenInput(path);
    const uint64_t length = file->Length();
    // A file shorter than the window is read whole, from offset 0.
    const uint64_t from = length > kFailedMergeEndingSize ? length - kFailedMergeEndingSize : 0;
    file->Seek(from);
    ending.resize(static_cast<size_t>(length - from));
    // Shrinks the string to the count Read returns, so a short read leaves no unfilled bytes.
    ending.resize(file->Read(ending.data(), ending.size()));
    file->Close();
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
  return FailedMergeErrorAtEnd(ending);
}

std::string FailedMergeOutputText(std::string_view error) {
  return "ends with the FATAL ERROR line of a failed merge: " + std::string(error);
}
