#pragma once

#include <string>

// The proposed output of a merge: "_merged" before the extension of the file name
// ("/data/rec1.tsd" -> "/data/rec1_merged.tsd"), or "_merged.tsd" appended when the file name
// has no "."; dots in folder names are never taken for an extension.
std::string DefaultOutputPath(const std::string& path);

// `path` with `suffix` before the extension of its file name, the same way ("_repaired":
// "/data/rec1.tsd" -> "/data/rec1_repaired.tsd").
std::string PathWithNameSuffix(const std::string& path, const std::string& suffix);
