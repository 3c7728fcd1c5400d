#include "mainwindow/output_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folder_of.h"
#include "platform/same_file.h"

namespace {

OutputVerdict CheckFolder(const std::string& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    if (errno == ENOENT) return {OutputProblem::kNoFolder, folder, errno};
    if (errno == ENOTDIR) return {OutputProblem::kNotAFolder, folder, errno};
    return {OutputProblem::kFolderNotWritable, folder, errno};
  }
  if (!S_ISDIR(status.st_mode)) return {OutputProblem::kNotAFolder, folder, ENOTDIR};
  // Creating a name needs write and search permission, and a file system that can be written;
  // as the user the program acts as.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return {OutputProblem::kFolderNotWritable, folder, errno};
  }
  return {};
}

OutputVerdict Problem(OutputProblem problem, int systemError = 0) {
  return {problem, {}, systemError};
}

}  // namespace

OutputVerdict CheckOutputPath(const std::string& output, const std::vector<std::string>& inputs) {
  if (output.empty()) return Problem(OutputProblem::kEmpty);
  if (output.back() == '/') return Problem(OutputProblem::kFolderName);
  for (const std::string& input : inputs) {
    if (platform::SameFile(input, output)) return Problem(OutputProblem::kIsInput);
  }
  // The output is created exclusively: a link there, even one to nothing, takes the name.
  struct stat status {};
  if (::lstat(output.c_str(), &status) == 0) return Problem(OutputProblem::kExists);
  if (errno == ENAMETOOLONG || errno == ELOOP) return Problem(OutputProblem::kUnusableName, errno);
  return CheckFolder(platform::FolderOf(output));
}
