/*
 * Runs the repair command. It first judges the output name, then either only plans the repair (dry
 * run) or repairs while catching interrupt signals. It prints the report, and adds lines on err
 * for an unreadable file or a failed write. The exit code comes from the verdict through ExitCode,
 * except that a caught signal overrides it.
 */
#include "cli/repair_command.h"

#include <cstring>
#include <ostream>

#include "cli/exit_codes.h"
#include "cli/interrupt_signals.h"
#include "cli/merge_request_options.h"
#include "cli/repair_report.h"
#include "cli/terminal_text.h"
#include "merge/stop_request.h"
#include "platform/file_system.h"

namespace {

// What the person reads when the write failed, after the report.
void ReportFailure(const RepairOutcome& outcome, int signal_received, std::ostream& err) {
  const RepairResult& result = outcome.result;
  err << "kormerge-cli repair: FAILED: " << Escaped(result.error) << "\n";
  // system_error is an errno value, 0 when the failure had none.
  if (result.system_error != 0) {
    err << "kormerge-cli repair: " << std::strerror(result.system_error) << "\n";
  }
  if (!result.kept_at.empty()) {
    err << "kormerge-cli repair: the repaired file is in " << Escaped(result.kept_at) << "\n";
  } else {
    err << "kormerge-cli repair: nothing was written; " << Escaped(outcome.path)
        << " is unchanged\n";
  }
  if (signal_received != 0) {
    err << "kormerge-cli repair: stopped by " << platform::InterruptName(signal_received) << "\n";
  }
}

int ExitCode(const RepairOutcome& outcome) {
  const RepairResult& result = outcome.result;
  switch (result.plan.verdict) {
    case RepairVerdict::kNothingToRepair:
      return kExitDone;
    case RepairVerdict::kUnreadable:
      return kExitUsage;
    case RepairVerdict::kRepairable:
      // A repairable file succeeds in a dry run when no error was recorded, and in a real run only
      // when the copy was written.
      return (outcome.dry_run ? result.error.empty() : result.written) ? kExitDone : kExitFailed;
    case RepairVerdict::kCannotRepair:
    case RepairVerdict::kDamageInMiddle:
      break;
  }
  return kExitFailed;
}

void Print(const RepairOutcome& outcome, bool json, std::ostream& out) {
  if (json) {
    PrintRepairJson(outcome, out);
  } else {
    PrintRepairText(outcome, out);
  }
  // Flushed so that the report is out before any line RunRepair then writes to err.
  out.flush();
}

}  // namespace

int RunRepair(const RepairCommandOptions& options, std::ostream& out, std::ostream& err) {
  if (options.file.empty()) return UsageError("repair", "FILE: the recording's name is empty");
  platform::FileSystem& file_system = platform::DefaultFileSystem();
  RepairOutcome outcome{options.file, options.output, options.dry_run, {}};
  RepairResult& result = outcome.result;
  // The name is judged before anything is read, as the repair itself judges it.
  bool usage = false;
  const std::string problem = OutputNameProblem(options.file, options.output, file_system, usage);
  // A usage problem always stops here. Any other problem stops only a real repair: a dry run
  // carries it as the error of its report, and so ends with 1.
  if (!problem.empty() && (usage || !options.dry_run)) {
    // A script that asked for JSON gets its object, with the error, whatever stops the repair.
    if (options.json) {
      // read is false, so the JSON report has no plan: its verdict, file size and counts come out
      // null.
      outcome.read = false;
      result.error = problem;
      result.usage = usage;
      Print(outcome, true, out);
    }
    if (usage) return UsageError("repair", "-o: " + problem);
    err << "kormerge-cli repair: " << Escaped(options.output) << ": " << Escaped(problem) << "\n";
    return kExitFailed;
  }

  int signal_received = 0;
  if (options.dry_run) {
    result.plan = PlanRepair(options.file, file_system);
    result.error = problem;
  } else {
    StopRequest stop;
    const InterruptSignals signals(stop);
    // The whole result is replaced by the repair's own; Received tells afterwards whether a signal
    // came in while it ran.
    result = Repair(options.file, options.output, {.stop = &stop});
    signal_received = signals.Received();
  }
  Print(outcome, options.json, out);
  if (result.plan.verdict == RepairVerdict::kUnreadable) {
    err << "kormerge-cli repair: " << Escaped(result.plan.reason) << "\n";
  }
  // Only a real run on a repairable file can fail to write; dry runs and files that cannot be
  // repaired end without these lines.
  const bool write_failed = !options.dry_run && result.plan.Repairable() && !result.written;
  if (write_failed) ReportFailure(outcome, signal_received, err);
  // A signal decides the exit code ahead of the verdict.
  if (signal_received != 0) return platform::InterruptExitCode(signal_received);
  return ExitCode(outcome);
}
