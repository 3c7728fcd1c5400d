#include "check/failed_merge_output.h"

#include <algorithm>
#include <memory>

#include "platform/file_error.h"
#include "platform/file_system.h"

std::optional<std::string> FailedMergeErrorAtEnd(std::string_view ending) {
  if (ending.size() < kFailedMergeTrailerStart.size() + 1 || ending.back() != '\n') {
    return std::nullopt;
  }
  const size_t line_break = ending.rfind('\n', ending.size() - 2);
  if (line_break == std::string_view::npos) return std::nullopt;
  const std::string_view line = ending.substr(line_break + 1, ending.size() - line_break - 2);
  if (line.size() > kLongestFailedMergeLine || !line.starts_with(kFailedMergeLineStart)) {
    return std::nullopt;
  }
  return std::string(line.substr(kFailedMergeLineStart.size()));
}

std::optional<std::string> FailedMergeOutputError(const std::string& path,
                                                  platform::FileSystem& file_system) {
  constexpr std::string_view kMagic = KorFileHeader::kMagic;
  std::string head(kMagic.size(), '\0');
  std::string ending;
  uint64_t length = 0;
  try {
    const std::unique_ptr<platform::InputFile> file = file_system.OpenInput(path);
    length = file->Length();
    head.resize(file->Read(head.data(), head.size()));
    const uint64_t from = length > kFailedMergeEndingSize ? length - kFailedMergeEndingSize : 0;
    file->Seek(from);
    ending.resize(static_cast<size_t>(length - from));
    ending.resize(file->Read(ending.data(), ending.size()));
    file->Close();
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
  std::optional<std::string> error = FailedMergeErrorAtEnd(ending);
  if (!error) return std::nullopt;
  // A merge writes its first recording's header first: what comes before the trailer is nothing
  // or begins as a header does. Anything else only ends like one, and is no one's to delete.
  const uint64_t before = length - (kFailedMergeTrailerStart.size() + error->size() + 1);
  const size_t compared = static_cast<size_t>(std::min<uint64_t>(before, kMagic.size()));
  if (std::string_view(head).substr(0, compared) != kMagic.substr(0, compared)) {
    return std::nullopt;
  }
  return error;
}

std::string FailedMergeOutputText(std::string_view error) {
  return "ends with the FATAL ERROR line of a failed merge: " + std::string(error);
}
