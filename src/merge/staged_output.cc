/*
 * Writes the merged output under a staged name, then moves it to the output's name. Create takes
 * the first free candidate name. Complete flushes and closes the stream. Rename moves the file
 * without replacing anything, and SyncFolder makes the new name durable. Stream and Complete
 * dereference the stream, so they need Create to have succeeded.
 */
#include "merge/staged_output.h"

#include <cerrno>
#include <string_view>

#include "platform/file_error.h"
#include "platform/folder_of.h"
#include "platform/process.h"

namespace {

constexpr int kAttempts = 100;
constexpr char kSuffix[] = ".kormerge-partial";

}  // namespace

// Accepts the bare suffix, or "-" and a decimal number with no leading zero. For example, "-12" is
// accepted, while "-02", "-" and "-2a" are not.
bool IsStagedNameOf(const std::string& output_name, const std::string& name) {
  const std::string staged = output_name + kSuffix;
  if (!name.starts_with(staged)) return false;
  const std::string_view number = std::string_view(name).substr(staged.size());
  if (number.empty()) return true;
  return number.size() >= 2 && number[0] == '-' && number[1] != '0' &&
         number.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

StagedOutput::StagedOutput(platform::FileSystem& file_system, std::string output_path,
                           size_t buffer_capacity)
    : file_system_(file_system),
      output_path_(std::move(output_path)),
      buffer_capacity_(buffer_capacity) {}

std::string StagedOutput::Candidate(int attempt) const {
  // Attempt 0 is unnumbered and attempt 1 gives "-2", so the numbers run from 2 to kAttempts.
  const std::string number = attempt == 0 ? "" : "-" + std::to_string(attempt + 1);
  if (!short_name_) return output_path_ + kSuffix + number;
  // An output name near the file system's limit leaves no room for the suffix.
  return platform::FolderPrefixOf(output_path_) + "kormerge-" +
         std::to_string(platform::ProcessId()) + kSuffix + number;
}

void StagedOutput::Create() {
  for (int attempt = 0;; ++attempt) {
    staged_path_ = Candidate(attempt);
    try {
      stream_ = std::make_unique<BufferedOutput>(file_system_.CreateOutput(staged_path_),
                                                 buffer_capacity_);
      return;
    } catch (const platform::FileError& error) {
      // A name left by a run that was killed is never reused: the next one is tried.
      const bool taken = error.SystemError() == EEXIST && attempt + 1 < kAttempts;
      const bool too_long = error.SystemError() == ENAMETOOLONG && !short_name_;
      if (!taken && !too_long) throw;
      if (too_long) {
        short_name_ = true;
        // The loop's increment brings the attempt back to 0 under the short form. This happens at
        // most once, since short_name_ makes too_long false afterwards.
        attempt = -1;
      }
    }
  }
}

std::string StagedOutput::NamesTried() const {
  // Uses the current short_name_, so the names reported are in the form that was tried last.
  return Candidate(0) + " to " + Candidate(kAttempts - 1);
}

bool StagedOutput::Complete() {
  // Close is not reached when Sync fails.
  return stream_->Sync() && stream_->Close();
}

void StagedOutput::Rename() {
  file_system_.RenameWithoutReplacing(staged_path_, output_path_);
}

void StagedOutput::SyncFolder() {
  file_system_.SyncFolderOf(output_path_);
}
