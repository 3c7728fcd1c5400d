/*
 * Builds the repair offer for a recording: a free output name beside it, the command line and a
 * one-line summary. The offer exists only when the repair plan says the file is repairable.
 */
#include "cli/repair_hint.h"

#include "platform/file_system.h"
#include "repair/repair.h"
#include "repair/repair_command_line.h"

std::optional<RepairHint> FindRepairHint(const std::string& path) {
  // Goes through RepairHintFor, so both share the same repairable test.
  return RepairHintFor(path, PlanRepair(path, platform::DefaultFileSystem()));
}

std::optional<RepairHint> RepairHintFor(const std::string& path, const RepairPlan& plan) {
  if (!plan.Repairable()) return std::nullopt;
  return RepairHint{path, FreeRepairedPath(path, platform::DefaultFileSystem()), plan.salvage_point,
                    plan.file_size};
}

std::string RepairCommand(const RepairHint& hint) {
  return RepairCommandLine(hint.path, hint.output);
}

std::string RepairHintLine(const RepairHint& hint) {
  return "repairable: " + RepairCommand(hint) + " keeps " + std::to_string(hint.kept_bytes) +
         " of " + std::to_string(hint.file_size) + " bytes";
}
