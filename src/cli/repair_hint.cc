#include "cli/repair_hint.h"

#include "platform/file_system.h"
#include "repair/repair.h"

namespace {

// A path as one word that a shell passes on unchanged, and that no command takes for an option.
std::string ShellWord(std::string path) {
  if (!path.empty() && path.front() == '-') path = "./" + path;
  const bool plain = !path.empty() && path.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-./+,:@%=") == std::string::npos;
  if (plain) return path;
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::optional<RepairHint> FindRepairHint(const std::string& path) {
  return RepairHintFor(path, PlanRepair(path, platform::DefaultFileSystem()));
}

std::optional<RepairHint> RepairHintFor(const std::string& path, const RepairPlan& plan) {
  if (!plan.Repairable()) return std::nullopt;
  return RepairHint{path, FreeRepairedPath(path, platform::DefaultFileSystem()), plan.salvage_point,
                    plan.file_size};
}

std::string RepairCommand(const RepairHint& hint) {
  return "kormerge-cli repair " + ShellWord(hint.path) + " -o " + ShellWord(hint.output);
}

std::string RepairHintLine(const RepairHint& hint) {
  return "repairable: " + RepairCommand(hint) + " keeps " + std::to_string(hint.kept_bytes) +
         " of " + std::to_string(hint.file_size) + " bytes";
}
