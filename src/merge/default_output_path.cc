/*
 * Takes the last dot only when it lies in the file name: "/a.b/rec" has none there, so it gives
 * "/a.b/rec_merged.tsd".
 */
#include "merge/default_output_path.h"

#include "platform/folder_of.h"

std::string DefaultOutputPath(const std::string& path) {
  const size_t name_start = platform::FolderPrefixOf(path).size();
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < name_start) return path + "_merged.tsd";
  return path.substr(0, dot) + "_merged" + path.substr(dot);
}
