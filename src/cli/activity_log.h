#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

// The --log file: every line of the merge's activity log, appended to what the file already
// holds, each written when it happens (a run that is killed leaves the lines up to that point).
class ActivityLog {
 public:
  // Opens `path` for appending, creating it when missing. Nothing is opened, and the reason is
  // in `error`, when it names one of `inputs` or `output` (platform::SameFile), holds a
  // recording, is not a regular file (never waiting on a FIFO), or cannot be opened.
  static std::unique_ptr<ActivityLog> Open(const std::string& path,
                                           const std::vector<std::string>& inputs,
                                           const std::string& output, std::string& error);
  // What is wrong with the log's name as it was typed (empty, only white space, a folder's name
  // ending with "/"), by the rule for the output's name: a usage error.
  static std::optional<std::string> NameProblem(const std::string& path);
  // Why Open would refuse `path` by the rules above, without opening or creating anything: a
  // dry run refuses the log that the run itself would refuse.
  static std::optional<std::string> Problem(const std::string& path,
                                            const std::vector<std::string>& inputs,
                                            const std::vector<std::string>& outputs);
  // The same for a run with several outputs (a batch).
  static std::unique_ptr<ActivityLog> Open(const std::string& path,
                                           const std::vector<std::string>& inputs,
                                           const std::vector<std::string>& outputs,
                                           std::string& error);
  ~ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // Writes `text` and a line end; after the first failure nothing more is written.
  void Line(const std::string& text);
  bool Failed() const { return error_ != 0; }
  // The failure's reason, as the system words it.
  std::string Reason() const;
  const std::string& Path() const { return path_; }

 private:
  ActivityLog(std::unique_ptr<platform::OutputFile> file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {}

  std::unique_ptr<platform::OutputFile> file_;
  std::string path_;
  int error_ = 0;
};
