#pragma once

#include <memory>
#include <string>

#include "merge/buffered_output.h"
#include "platform/file_system.h"

// The merged file is written under a name of its own beside the output, and takes the output's
// name only once it is complete and on disk, never replacing anything there. So a run that is
// killed leaves no file under the output's name, and a file that appears there meanwhile is
// kept.
// Whether `name` is one that StagedOutput gives the staged file of an output named
// `output_name` ("<output_name>.kormerge-partial", numbered or not; both without folders).
bool IsStagedNameOf(const std::string& output_name, const std::string& name);

class StagedOutput {
 public:
  StagedOutput(platform::FileSystem& file_system, std::string output_path, size_t buffer_capacity);

  // Creates the staged file ("<output>.kormerge-partial", numbered when taken); raises FileError,
  // with SystemError() EEXIST when every name it may take is taken.
  void Create();
  // The first and the last of the names Create tried: "<first> to <last>".
  std::string NamesTried() const;
  bool Created() const { return stream_ != nullptr; }
  BufferedOutput& Stream() { return *stream_; }
  const std::string& StagedPath() const { return staged_path_; }

  // Writes what is left, waits until it is on the disk, closes; false when anything was lost.
  bool Complete();
  // Gives the staged file the output's name; raises FileError, with SystemError() EEXIST when
  // something has taken the name since the run began.
  void Rename();
  // Makes that name durable; raises FileError.
  void SyncFolder();

 private:
  std::string Candidate(int attempt) const;

  platform::FileSystem& file_system_;
  const std::string output_path_;
  const size_t buffer_capacity_;
  bool short_name_ = false;  // the output's name leaves no room for the suffix
  std::string staged_path_;
  std::unique_ptr<BufferedOutput> stream_;
};
