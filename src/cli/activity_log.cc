/*
 * Decides whether a path may serve as the append-only activity log, and opens it. Problem refuses
 * a path that is the same file as an input or an output, an existing path that is not a regular
 * file, or a file that begins with a recording's magic; Open applies Problem and then opens for
 * appending. Line writes one line at a time and keeps the first failure's error number, which
 * Failed and Reason read.
 */
#include "cli/activity_log.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "merge/output_name.h"
#include "platform/file_error.h"
#include "platform/same_file.h"
#include "recording/records.h"

namespace {

// Whether the file at `path` begins as a recording does. A log that can be written but not
// read is taken as text.
bool HoldsRecording(const std::string& path, platform::FileSystem& files) {
  try {
    const std::unique_ptr<platform::InputFile> file = files.OpenInput(path);
    // A file shorter than the magic counts as text, as does any file error while opening or
    // reading.
    char magic[KorFileHeader::kMagic.size()] = {};
    return file->Read(magic, sizeof magic) == sizeof magic &&
           std::string_view(magic, sizeof magic) == KorFileHeader::kMagic;
  } catch (const platform::FileError&) {
    return false;
  }
}

std::string NotAFile(const std::string& path) {
  return "the log " + path + " is not a regular file";
}

}  // namespace

std::unique_ptr<ActivityLog> ActivityLog::Open(const std::string& path,
                                               const std::vector<std::string>& inputs,
                                               const std::string& output, std::string& error) {
  // Wraps the single output in a one-element list for the batch overload.
  return Open(path, inputs, std::vector<std::string>{output}, error);
}

std::optional<std::string> ActivityLog::NameProblem(const std::string& path) {
  // The leading :: reaches the shared output-name rule rather than this member; any result other
  // than these three is accepted.
  switch (::NameProblem(path)) {
    case OutputProblem::kEmpty:
      return "the log's name is empty";
    case OutputProblem::kBlankName:
      return "the log's name is only white space";
    case OutputProblem::kFolderName:
      return "the log's name ends with \"/\"; give the name of a file to write";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ActivityLog::Problem(const std::string& path,
                                                const std::vector<std::string>& inputs,
                                                const std::vector<std::string>& outputs) {
  platform::FileSystem& files = platform::DefaultFileSystem();
  // Same-file checks come first, so a log naming an input is refused as such before its kind or
  // contents are looked at.
  for (const std::string& input : inputs) {
    if (platform::SameFile(path, input, files)) {
      return "the log " + path + " is one of the recordings";
    }
  }
  for (const std::string& output : outputs) {
    if (platform::SameFile(path, output, files)) return "the log " + path + " is the output";
  }
  // Looked at before it is opened (and again once it is): opening a FIFO would wait for a
  // reader, and a device is no place for a log.
  const platform::PathKind kind = files.KindOf(path);
  // A missing path passes: opening for appending creates it.
  if (kind != platform::PathKind::kNothing && kind != platform::PathKind::kFile) {
    return NotAFile(path);
  }
  if (kind == platform::PathKind::kFile && HoldsRecording(path, files)) {
    return "the log " + path + " holds a recording";
  }
  return std::nullopt;
}

std::unique_ptr<ActivityLog> ActivityLog::Open(const std::string& path,
                                               const std::vector<std::string>& inputs,
                                               const std::vector<std::string>& outputs,
                                               std::string& error) {
  if (const std::optional<std::string> problem = Problem(path, inputs, outputs)) {
    error = *problem;
    return nullptr;
  }
  try {
    return std::unique_ptr<ActivityLog>(
        new ActivityLog(platform::DefaultFileSystem().OpenForAppending(path), path));
  } catch (const platform::FileError& failure) {
    // A failure with no system error number is worded as not a regular file; otherwise the
    // system's text for the error follows.
    error = failure.SystemError() == 0
                ? NotAFile(path)
                : "cannot write the log " + path + ": " + std::strerror(failure.SystemError());
    return nullptr;
  }
}

ActivityLog::~ActivityLog() = default;

void ActivityLog::Line(const std::string& text) {
  if (Failed()) return;
  const std::string line = text + "\n";
  if (!file_->Write(line.data(), line.size())) {
    // EIO is recorded when the write fails without a system error number, because an error_ of 0
    // means Failed is false and writing would go on.
    error_ = file_->SystemError() != 0 ? file_->SystemError() : EIO;
  }
}

std::string ActivityLog::Reason() const {
  return std::strerror(error_);
}
