/*
 * Works out where a merge's output goes, and keeps the output edit's text tied to the exact bytes
 * behind it. ResolveOutputPath puts relative names in the earliest recording's folder, and
 * FreeOutputPath numbers the default proposal until a name is free. OutputName remembers the bytes
 * it last showed and whether they were proposed, so text typed since then is converted from the
 * edit instead.
 */
#include "mainwindow/output_name.h"

#include <QLineEdit>
#include <filesystem>
#include <system_error>

#include "mainwindow/text_conversion.h"
#include "merge/default_output_path.h"
#include "merge/output_name.h"
#include "platform/file_system.h"

std::string ResolveOutputPath(const std::string& name, const std::string& earliest) {
  // With an empty earliest there is no folder to place the name in, so the name is returned
  // unchanged.
  if (name.empty() || IsBlankName(name) || earliest.empty()) return name;
  std::filesystem::path path(name);
  if (path.is_relative()) path = std::filesystem::path(earliest).parent_path() / path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // Not normalised: ".." after a symbolic link is for the system to resolve.
  return (error ? path : absolute).string();
}

std::string FreeOutputPath(const std::string& earliest) {
  const std::string first = DefaultOutputPath(earliest);
  platform::FileSystem& files = platform::DefaultFileSystem();
  if (!files.PathExists(first)) return first;
  // The proposal always ends with an extension after "_merged".
  const size_t dot = first.rfind('.');
  // With first "a_merged.rec", this tries "a_merged-2.rec" up to "a_merged-999.rec"; when all of
  // them are taken, the taken first name is returned.
  for (int number = 2; number < 1000; ++number) {
    const std::string next =
        first.substr(0, dot) + "-" + std::to_string(number) + first.substr(dot);
    if (!files.PathExists(next)) return next;
  }
  return first;
}

void OutputName::Propose(const std::string& bytes) {
  if (ChosenByUser()) return;
  proposed_ = true;
  Show(bytes);
}

void OutputName::Choose(const std::string& bytes) {
  proposed_ = false;
  Show(bytes);
}

void OutputName::Forget() {
  proposed_ = false;
  bytes_.clear();
  shown_.clear();
  edit_.clear();
}

std::string OutputName::Bytes() const {
  // The stored bytes hold only while the edit still shows their text; any edit made since is
  // converted from the text.
  return edit_.text() == shown_ ? bytes_ : ToPath(edit_.text());
}

bool OutputName::ChosenByUser() const {
  if (edit_.text().isEmpty()) return false;
  return !proposed_ || edit_.text() != shown_;
}

void OutputName::Show(const std::string& bytes) {
  bytes_ = bytes;
  shown_ = FromPath(bytes);
  edit_.setText(shown_);
}
