#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// The bytes of a regular file; nothing for a folder or a missing file.
std::vector<uint8_t> ReadBytes(const std::string& path);
// The same as text.
std::string ReadText(const std::string& path);

// Creates or replaces the file at `path` with exactly `bytes`; throws when it cannot. Replacing
// makes ext4 flush the file to disk on close (milliseconds each), so a loop over many cases
// should use fresh names.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);

// Makes `link` a symbolic link to `target` (to a folder when `folder`); false where the system,
// or its C++ library, makes none (mingw's; Wine's only pretends to).
bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder = false);

// The LF-terminated lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace test_support
