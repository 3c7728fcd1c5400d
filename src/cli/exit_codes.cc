/*
 * Builds each command's exit-code help from one table. Each row gives an exit code and its meaning
 * for the program and for each of six commands. ExitCodesHelp walks the rows in order, and
 * MeaningFor picks the column for the subject asked for. Rows whose column is null are skipped, so
 * a command lists only the codes it can end with. The stopped-by texts are built once as static
 * strings, because the table keeps pointers into them.
 */
#include "cli/exit_codes.h"

#include <string>

namespace {

// What one exit code means: for the program as a whole, then for each command (null where the
// command never exits with it).
struct ExitCodeMeaning {
  const char* code;
  const char* program;
  const char* merge;
  const char* plan;
  const char* info;
  const char* check;
  const char* batch;
  const char* repair;
};

// These strings are defined before kExitCodes, and the table stores their c_str() pointers, so
// they must stay alive and unchanged for as long as the table is read.
const std::string kProgramStopped = std::string("a merge or a repair stopped by ") + kInterruptText;
const std::string kStoppedBy = std::string("stopped by ") + kInterruptsText;
const std::string kStoppedBeforeDone = kStoppedBy + " before every group was done";

// Every command ends through this table: a failure to write standard output is 1 everywhere.
const ExitCodeMeaning kExitCodes[] = {
    {"0", "done", "merged (complete, verified and on disk)", "the merge would succeed",
     "every file described", "no file is damaged",
     "every group merged, already merged or single, and every file loaded",
     "repaired (complete, checked and on disk), or nothing to repair"},
    {"1",
     "the merge ran and failed, check found damage, repair could not repair, or what was asked "
     "for could not be written",
     "the merge ran and failed (the partial output ends with a FATAL ERROR line), or standard "
     "output or the log could not be written",
     "the merge would fail, or standard output could not be written",
     "standard output could not be written",
     "a file is damaged, or standard output could not be written",
     "a group failed or was refused, a file did not load, or standard output or the log could "
     "not be written",
     "the file cannot be repaired (cut in its headers or before its first start packet, or "
     "damaged before its end), the output cannot be used, or the repair failed"},
    {"2", "usage error, or a file failed to load or cannot be read",
     "usage error, a file failed to load, recordings of several subjects, or fewer than two "
     "recordings",
     "usage error, a file failed to load, or a merge that would not start",
     "usage error, or a file failed to load", "usage error, or a file cannot be read",
     "usage error", "usage error, or FILE cannot be read"},
    {kExitInterruptedText, kProgramStopped.c_str(), kStoppedBy.c_str(), nullptr, nullptr, nullptr,
     kStoppedBeforeDone.c_str(), kStoppedBy.c_str()},
};

const char* MeaningFor(const ExitCodeMeaning& meaning, ExitCodeSubject subject) {
  switch (subject) {
    case ExitCodeSubject::kProgram:
      return meaning.program;
    case ExitCodeSubject::kMerge:
      return meaning.merge;
    case ExitCodeSubject::kPlan:
      return meaning.plan;
    case ExitCodeSubject::kInfo:
      return meaning.info;
    case ExitCodeSubject::kCheck:
      return meaning.check;
    case ExitCodeSubject::kBatch:
      return meaning.batch;
    case ExitCodeSubject::kRepair:
      return meaning.repair;
  }
  // Reached only when subject holds a value outside the enumerators; the caller then skips the
  // row.
  return nullptr;
}

}  // namespace

std::string ExitCodesHelp(ExitCodeSubject subject) {
  std::string text = "Exit codes:";
  const char* separator = " ";
  for (const ExitCodeMeaning& meaning : kExitCodes) {
    const char* said = MeaningFor(meaning, subject);
    if (said == nullptr) continue;
    // The first entry follows "Exit codes:" with a space and later ones with "; ", and a final "."
    // closes the text. Example: plan has null in the interrupted row, so its help lists three
    // codes.
    text += separator + std::string(meaning.code) + " " + said;
    separator = "; ";
  }
  return text + ".";
}
