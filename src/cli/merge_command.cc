/*
 * Runs the merge command in these steps: it checks the --log name, turns a dry run into a plan
 * run, or else sets up the merge, describes it as a plan, refuses what the plan refuses, opens the
 * log and merges. During the merge one StopRequest is shared by the interrupt scope, the progress
 * display and the engine. The exit code is kExitDone on success, the interrupt's own code when one
 * was received, and kExitFailed otherwise.
 */
#include "cli/merge_command.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/activity_log.h"
#include "cli/exit_codes.h"
#include "cli/interrupt_signals.h"
#include "cli/load_failures.h"
#include "cli/newer_release_answer.h"
#include "cli/plan_command.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "merge/failed_run_report.h"
#include "merge/merge_engine.h"
#include "merge/merge_setup.h"
#include "merge/stop_request.h"
#include "plan/check_consequences.h"
#include "plan/left_out.h"
#include "plan/merge_plan.h"
#include "platform/terminal.h"

namespace {

// What a person should know before the merge starts, from the plan's checks; also into the log.
void WarnBeforeMerging(const MergePlan& plan, TerminalProgress& progress) {
  // Only checks whose consequence asks for a warning before merging are shown. The channel texts
  // that follow also go through progress, and so into the log.
  for (const PlanCheck& check : plan.checks) {
    if (ConsequenceOf(check.kind).command == CommandAction::kWarnBeforeMerging)
      progress.Warn(check.message);
  }
  for (const std::string& text : ChannelsNotMergedTexts(plan)) progress.Warn(text);
}

// What the user reads at the end of a run that failed, after the engine's own lines.
void ReportFailure(const MergeReport& report, int signal_received, int standard_error_failure) {
  // The failure's text comes from the engine's report; strerror adds the reason only when writing
  // to standard error itself failed.
  const FailedRunReport failed = DescribeFailedRun(report);
  std::cerr << "kormerge-cli merge: FAILED: " << Escaped(failed.error);
  if (standard_error_failure != 0) std::cerr << ": " << std::strerror(standard_error_failure);
  std::cerr << "\n";
  if (!failed.reason.empty()) std::cerr << "kormerge-cli merge: " << failed.reason << "\n";
  if (!failed.output.empty()) std::cerr << "kormerge-cli merge: " << Escaped(failed.output) << "\n";
  if (signal_received != 0) {
    std::cerr << "kormerge-cli merge: stopped by " << platform::InterruptName(signal_received)
              << "\n";
  }
}

int Merge(MergeSetup& setup, const MergePlan& plan, const MergeCommandOptions& options,
          ActivityLog* log) {
  // signals lives until Merge returns, so interrupts reach the StopRequest only while this merge
  // runs.
  StopRequest stop;
  const InterruptSignals signals(stop);
  // The bar is shown only when --quiet is off and standard error is a terminal, so redirected
  // errors get plain lines.
  const bool show_bar = !options.quiet && platform::IsTerminal(platform::StandardStream::kError);
  TerminalProgress progress(show_bar, setup.sizes, log, &stop,
                            NewerReleaseAnswerFor(options.newer_release));
  WarnBeforeMerging(plan, progress);
  MergeReport report;
  const bool merged =
      MergeRecordings(setup.output, setup.files, setup.selection,
                      MergeOptions{.report = &report,
                                   .observer = &progress,
                                   .expected_inputs = options.request.raw ? nullptr : &setup.loaded,
                                   .stop = &stop,
                                   .strict = options.request.strict});
  // The bar is cleared first so that the result or failure lines do not land on top of it.
  progress.ClearBar();
  if (merged) {
    std::string line = "Merged " + std::to_string(setup.files.size()) + " recordings into " +
                       Escaped(setup.output);
    // For example, damaged_inputs 1 adds "1 of them is damaged", and 3 adds "3 of them are
    // damaged".
    if (report.damaged_inputs != 0) {
      line += "; " + std::to_string(report.damaged_inputs) + " of them " +
              (report.damaged_inputs == 1 ? "is" : "are") +
              " damaged (see the warnings; --strict refuses damaged inputs)";
    }
    // The count combines channels the plan left out with those the engine's report dropped. An
    // empty text means nothing was left out, and then nothing is appended.
    const std::string left_out = LeftOutText(ChannelsNotMerged(plan).size(), report.dropped);
    if (!left_out.empty()) line += "; " + left_out;
    // The log keeps what was left out, as the line says it.
    if (!left_out.empty()) progress.AddLogLine(left_out);
    std::cout << line << "\n";
    return kExitDone;
  }
  progress.AddLogLine("FAILED!");
  ReportFailure(report, signals.Received(), progress.StandardErrorFailure());
  if (log != nullptr && log->Failed()) {
    std::cerr << "kormerge-cli merge: cannot write the log " << Escaped(log->Path()) << ": "
              << log->Reason() << "\n";
  }
  // An interrupt takes precedence over the plain failure code.
  return signals.Received() != 0 ? platform::InterruptExitCode(signals.Received()) : kExitFailed;
}

// Why the merge would refuse its --log, for a dry run that opens nothing.
std::optional<std::string> DryRunLogProblem(const MergeCommandOptions& options) {
  // A dry run has no setup yet, so one is made here only to learn the output name that the log
  // must not match.
  const MergeSetup setup = SetUpMerge(ToMergeRequest(options.request));
  // A setup that fails is the plan's to report, in its words.
  if (setup.output.empty()) return std::nullopt;
  return ActivityLog::Problem(options.log, options.request.files, {setup.output});
}

}  // namespace

int RunMergeCommand(const MergeCommandOptions& options) {
  // The log's name is checked before any file is loaded, so a bad --log fails fast, in dry runs
  // too.
  if (options.log_given) {
    if (const std::optional<std::string> problem = ActivityLog::NameProblem(options.log)) {
      return UsageError("merge", "--log: " + *problem);
    }
  }
  if (options.dry_run) {
    if (options.log_given) {
      if (const std::optional<std::string> problem = DryRunLogProblem(options)) {
        return UsageError("merge", *problem);
      }
    }
    // The request is copied so that the plan answers the newer-release question as the merge
    // would. The JSON flag stays false and the messages name "merge".
    MergeRequestOptions request = options.request;
    request.newer_release = options.newer_release;
    return RunPlanCommand({request, false}, "merge");
  }
  int exit_code = kExitDone;
  // A load failure returns a non-null setup with exit_code set, so the code is tested rather than
  // the pointer.
  std::unique_ptr<MergeSetup> setup = SetUpOrReport(options.request, "merge", exit_code);
  if (exit_code != kExitDone) return exit_code;
  const MergeRequest request = ToMergeRequest(options.request);
  const MergePlan plan = DescribeMerge(*setup, request);
  // A refusal is reported as a usage error before the log is opened, so a refused merge never
  // opens a log file.
  if (const std::optional<std::string> refusal = Refusal(plan, request)) {
    return UsageError("merge", *refusal);
  }

  std::unique_ptr<ActivityLog> log;
  if (options.log_given) {
    std::string error;
    // The log is given the inputs and the output, so ActivityLog::Open can reject a log path that
    // names any of them.
    log = ActivityLog::Open(options.log, options.request.files, setup->output, error);
    if (!log) return UsageError("merge", error);
  }
  return Merge(*setup, plan, options, log.get());
}
