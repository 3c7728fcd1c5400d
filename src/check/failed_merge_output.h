#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "recording/records.h"

namespace platform {
class FileSystem;
}  // namespace platform

// The partial output that a failed merge leaves under the output's name: what it had written,
// then the FATAL ERROR line (records.h). Recognised by its last line, here only, for `check`,
// `batch` and the window alike.

// The longest FATAL ERROR line taken for a merge's: its error names at most three paths.
inline constexpr size_t kLongestFailedMergeLine = 16 * 1024;
// Bytes from the end of a file enough to see that line and the line break before it.
inline constexpr size_t kFailedMergeEndingSize = kLongestFailedMergeLine + 2;

// When `ending` (the last bytes of a file, or all of them) ends with a line break, the FATAL
// ERROR line and its line break, that line's error; nullopt otherwise.
std::optional<std::string> FailedMergeErrorAtEnd(std::string_view ending);

// When the file at `path` is a failed merge's partial output (it ends with the FATAL ERROR line;
// a recording ends with its summary's signature instead), that line's error; nullopt when it is not
// one or cannot be read. Reads only the end of the file.
std::optional<std::string> FailedMergeOutputError(const std::string& path,
                                                  platform::FileSystem& file_system);

// "ends with the FATAL ERROR line of a failed merge: <error>", as every report says it.
std::string FailedMergeOutputText(std::string_view error);
