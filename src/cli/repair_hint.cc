#include "cli/repair_hint.h"

#include "merge/default_output_path.h"
#include "platform/file_system.h"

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

// "<name>_repaired.tsd", or "_repaired-2" and on when taken: a repair never replaces a file, so
// the command offered must name one that is not there yet.
std::string FreeRepairedName(const std::string& path) {
  platform::FileSystem& file_system = platform::DefaultFileSystem();
  std::string name = PathWithNameSuffix(path, "_repaired");
  for (int number = 2; file_system.PathExists(name) && number <= 99; ++number) {
    name = PathWithNameSuffix(path, "_repaired-" + std::to_string(number));
  }
  return name;
}

}  // namespace

std::optional<RepairHint> FindRepairHint(const std::string& path) {
  return RepairHintFor(path, PlanRepair(path, platform::DefaultFileSystem()));
}

std::optional<RepairHint> RepairHintFor(const std::string& path, const RepairPlan& plan) {
  if (!plan.Repairable()) return std::nullopt;
  return RepairHint{path, FreeRepairedName(path), plan.salvage_point, plan.file_size};
}

std::string RepairCommand(const RepairHint& hint) {
  return "kormerge-cli repair " + ShellWord(hint.path) + " -o " + ShellWord(hint.output);
}

std::string RepairHintLine(const RepairHint& hint) {
  return "repairable: " + RepairCommand(hint) + " keeps " + std::to_string(hint.kept_bytes) +
         " of " + std::to_string(hint.file_size) + " bytes";
}
