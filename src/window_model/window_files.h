#pragma once

#include <string>
#include <vector>

#include "merge/stop_request.h"
#include "plan/merge_plan.h"
#include "platform/file_system.h"

struct RepairPlan;

// What the window reads of the files it is shown, through the file system it is given.

// Where a merge whose earliest recording is `earliest` writes an output named `name`, as an
// absolute path: a relative name goes into the earliest recording's folder, never into the
// folder the program was started in. Empty and blank names stay as they are, to be refused.
std::string ResolveOutputPath(const std::string& name, const std::string& earliest);

// The proposed output for a merge whose earliest recording is `earliest`: its name with
// "_merged", or, when a file has that name already (the output of an earlier try), the first
// free one of "_merged-2", "_merged-3", ...
std::string FreeOutputPath(const std::string& earliest, platform::FileSystem& files);

// `path` as the working folder names it now: a relative name would otherwise be read later
// beside the recordings (the rule of the output name), and name another file.
std::string AbsoluteFile(const std::string& path);

// Adds `path` to `files` unless it names a file already there. Paths keep their case.
void AddDistinctFile(std::vector<std::string>& files, const std::string& path,
                     platform::FileSystem& file_system);

// Whether `copy` is the repaired copy that `plan` would write of `original`: a recording of that
// size whose first bytes are the original's.
bool IsRepairedCopyOf(const std::string& copy, const std::string& original, const RepairPlan& plan,
                      platform::FileSystem& files);

// The plan of `paths` read whole, as `kormerge-cli plan` reads it: the packets the merge will
// drop, the damage in the inputs, and the error a merge would end with. Reads every byte, so the
// window runs it on a thread of its own. An earlier output under the proposed name is left out of
// it: what the merge would do to the inputs is the same. `stop` ends it early.
MergePlan WholePlanOf(const std::vector<std::string>& paths, platform::FileSystem& files,
                      const StopRequest& stop);
