#pragma once

#include <string>
#include <vector>

// Why a merge could not create its output under a name, found before the merge starts.
enum class OutputProblem {
  kNone,
  kEmpty,
  kFolderName,         // ends with "/": names a folder, not a file to create
  kIsInput,            // one of the recordings to merge
  kExists,             // anything is there, a folder or a dangling link included
  kNoFolder,           // the folder it would go into does not exist
  kNotAFolder,         // what would be its folder is a file
  kFolderNotWritable,  // the folder cannot be written (permissions, read-only file system)
  kUnusableName,       // the system refuses the name itself (too long, ...)
};

struct OutputVerdict {
  OutputProblem problem = OutputProblem::kNone;
  std::string folder;   // the folder at fault, for the folder problems
  int systemError = 0;  // the operating system's reason, where it gave one

  bool Usable() const { return problem == OutputProblem::kNone; }
};

// Whether a merge of `inputs` could create `output`: the engine creates it new and never
// replaces anything, so a name that is taken, or a folder that cannot take it, fails the run.
OutputVerdict CheckOutputPath(const std::string& output, const std::vector<std::string>& inputs);
