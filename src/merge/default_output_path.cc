#include "merge/default_output_path.h"

std::string DefaultOutputPath(const std::string& path) {
  const size_t name_start =
      path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < name_start) return path + "_merged.tsd";
  return path.substr(0, dot) + "_merged" + path.substr(dot);
}
