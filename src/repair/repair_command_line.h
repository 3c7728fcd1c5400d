#pragma once

#include <string>

// "kormerge-cli repair FILE -o OUTPUT", each path quoted for the shell where needed: the command
// that every report offering a repair names.
std::string RepairCommandLine(const std::string& path, const std::string& output);
