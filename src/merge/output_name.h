#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

// Whether a merge can create its output under a name: the merge creates it new and never
// replaces anything, so a name that is taken, or a folder that cannot take it, would fail the
// run. The one rule for the merge, its plan and the window, in the same words.
enum class OutputProblem {
  kNone,
  kEmpty,
  kBlankName,          // only white space
  kFolderName,         // ends with "/": names a folder, not a file to create
  kIsInput,            // one of the recordings to merge
  kIsFolder,           // a folder is there
  kExists,             // anything else is there, a dangling link included
  kNoFolder,           // the folder it would go into does not exist
  kNotAFolder,         // what would be its folder is not a folder
  kFolderNotWritable,  // the folder cannot take a new file (permissions, read-only, /proc)
  kNameTooLong,        // longer than the file system takes
  kUnusableName,       // the system refuses the name for another reason
};

struct OutputVerdict {
  OutputProblem problem = OutputProblem::kNone;
  std::string folder{};  // the folder at fault, for the folder problems
  int system_error = 0;  // the operating system's reason, where it gave one

  bool Usable() const { return problem == OutputProblem::kNone; }
  // A problem with the name as it was typed, rather than with what is on the disk.
  bool IsAboutTheName() const;
};

// Whether `name` is only white space (and not empty): no name at all, however it is placed.
bool IsBlankName(const std::string& name);

// What is wrong with a name as it was typed, whatever is on the disk: empty, only white space,
// or ending with "/" (a folder, not a file to create); kNone when nothing is. The rule for every
// name of a file that we create: the output, the log.
OutputProblem NameProblem(const std::string& name);

OutputVerdict CheckOutputName(const std::string& output, const std::vector<std::string>& inputs,
                              platform::FileSystem& file_system);

// What is wrong, in lower case, naming the folder where it is at fault ("output file already
// exists", "output folder does not exist: /data/new"); empty when nothing is.
std::string OutputProblemText(const OutputVerdict& verdict);
