/*
 * Test helpers over the real file system: whole-file reads and writes in binary mode through
 * platform::NativePath, symbolic links and line splitting. The byte forms go through the text
 * forms, so they share one reading rule (empty for anything but a regular file) and one writing
 * rule (throw when the stream fails).
 */
#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/native_path.h"

namespace test_support {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  const std::string text = ReadText(path);
  return {text.begin(), text.end()};
}

std::string ReadText(const std::string& path) {
  std::error_code ignored;
  // The error code keeps is_regular_file from throwing, so a missing path, a folder or a status it
  // cannot read all give an empty result.
  if (!std::filesystem::is_regular_file(platform::NativePath(path), ignored)) return {};
  std::ifstream in(platform::NativePath(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteText(path, std::string(bytes.begin(), bytes.end()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(platform::NativePath(path), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that cannot be opened leaves the stream failed, so flush reports that too and the same
  // exception follows.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder) {
  std::error_code error;
  if (folder) {
    std::filesystem::create_directory_symlink(platform::NativePath(target),
                                              platform::NativePath(link), error);
  } else {
    std::filesystem::create_symlink(platform::NativePath(target), platform::NativePath(link),
                                    error);
  }
  // Asking again after creation catches a library that reports success without making a link.
  return !error && std::filesystem::is_symlink(platform::NativePath(link), error);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A last line without a newline is dropped: "a\nb" gives {"a"}, and "a\n\nb\n" gives {"a", "",
  // "b"}.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace test_support
