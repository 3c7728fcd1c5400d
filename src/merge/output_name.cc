/*
 * Decides whether a merge can create its output under a name, and words the verdict.
 * CheckOutputName checks the cheapest and most specific reasons first: the name as typed
 * (NameProblem), then whether it is one of the inputs, a folder or anything else on the disk. Only
 * when nothing is there does it ask the file system whether a file could be created, and
 * FolderProblem turns that errno into a folder or name problem. OutputProblemText gives each
 * problem one line of text.
 */
#include "merge/output_name.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/folder_of.h"
#include "platform/same_file.h"

namespace {

// True when SameFile matches the output with any input; an empty input list never matches.
bool IsInput(const std::string& output, const std::vector<std::string>& inputs,
             platform::FileSystem& file_system) {
  return std::any_of(inputs.begin(), inputs.end(), [&](const std::string& input) {
    return platform::SameFile(input, output, file_system);
  });
}

// An errno of 0 from CanCreate means the file can be created, so the verdict is kNone. Only the
// folder problems carry `folder`; kNameTooLong and kUnusableName leave it empty because the fault
// is in the name. Any errno not listed here becomes kUnusableName.
OutputVerdict FolderProblem(const std::string& output, int error) {
  const std::string folder = platform::FolderOf(output);
  switch (error) {
    case 0:
      return {};
    case ENOENT:
      return {OutputProblem::kNoFolder, folder, error};
    case ENOTDIR:
      return {OutputProblem::kNotAFolder, folder, error};
    case ENAMETOOLONG:
      return {OutputProblem::kNameTooLong, {}, error};
    case EACCES:
    case EPERM:
    case EROFS:
    case EOPNOTSUPP:
      return {OutputProblem::kFolderNotWritable, folder, error};
    default:
      return {OutputProblem::kUnusableName, {}, error};
  }
}

}  // namespace

// The empty check is needed because all_of is true on an empty range, and kEmpty is reported on
// its own. The cast to unsigned char keeps isspace defined for bytes above 127.
bool IsBlankName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
  });
}

bool OutputVerdict::IsAboutTheName() const {
  return problem == OutputProblem::kEmpty || problem == OutputProblem::kBlankName ||
         problem == OutputProblem::kFolderName || problem == OutputProblem::kIsFolder;
}

// The order decides the verdict: an empty name is kEmpty, not kBlankName. A name whose FileNameOf
// is empty, such as "out/", is kFolderName.
OutputProblem NameProblem(const std::string& name) {
  if (name.empty()) return OutputProblem::kEmpty;
  if (IsBlankName(name)) return OutputProblem::kBlankName;
  if (platform::FileNameOf(name).empty()) return OutputProblem::kFolderName;
  return OutputProblem::kNone;
}

OutputVerdict CheckOutputName(const std::string& output, const std::vector<std::string>& inputs,
                              platform::FileSystem& file_system) {
  // Name problems return without a folder or errno, since the disk was not consulted.
  if (const OutputProblem problem = NameProblem(output); problem != OutputProblem::kNone) {
    return {problem};
  }
  // Checked before the folder and existence tests, so an input named as the output gets its own
  // text rather than kExists.
  if (IsInput(output, inputs, file_system)) return {OutputProblem::kIsInput};
  // Checked before PathExists, which would also be true for a folder.
  if (file_system.IsFolder(output)) return {OutputProblem::kIsFolder};
  if (file_system.PathExists(output)) return {OutputProblem::kExists};
  // Reached only when nothing exists at the path.
  return FolderProblem(output, file_system.CanCreate(output));
}

std::string OutputProblemText(const OutputVerdict& verdict) {
  switch (verdict.problem) {
    case OutputProblem::kNone:
      return {};
    case OutputProblem::kEmpty:
      return "output file name is empty";
    case OutputProblem::kBlankName:
      return "output file name is only white space";
    case OutputProblem::kFolderName:
      return "output file name ends with \"/\"; give the name of a file to create";
    case OutputProblem::kIsInput:
      return "output file is one of the recordings to merge";
    case OutputProblem::kIsFolder:
      return "output file is a folder; give the name of a file to create";
    case OutputProblem::kExists:
      return "output file already exists";
    case OutputProblem::kNoFolder:
      return "output folder does not exist: " + verdict.folder;
    case OutputProblem::kNotAFolder:
      return "output folder is not a folder: " + verdict.folder;
    case OutputProblem::kFolderNotWritable:
      return "output folder cannot be written: " + verdict.folder;
    case OutputProblem::kNameTooLong:
      return "output file name is too long for the file system";
    case OutputProblem::kUnusableName:
      return "output file name cannot be used";
  }
  // Reached only for a value outside the enumerators, which gives empty text.
  return {};
}
