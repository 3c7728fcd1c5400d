/*
 * Runs the batch command: options are checked before any file is touched, then the batch is found
 * and grouped, the log is opened or, in a dry run, only vetted, the plan table is printed, and
 * unless dry the groups are merged with a progress observer that also writes the log. A summary
 * line or JSON follows, and ExitCode turns the outcome, a caught signal and any log failure into
 * the process's result. One StopRequest is shared by the signal handlers, the run options and the
 * progress display.
 */
#include "cli/batch_command.h"

#include <iostream>
#include <memory>
#include <optional>

#include "batch/batch.h"
#include "batch/duration.h"
#include "cli/activity_log.h"
#include "cli/batch_progress.h"
#include "cli/batch_report.h"
#include "cli/exit_codes.h"
#include "cli/interrupt_signals.h"
#include "cli/merge_request_options.h"
#include "cli/newer_release_answer.h"
#include "cli/terminal_text.h"
#include "merge/stop_request.h"
#include "platform/file_system.h"
#include "platform/same_file.h"
#include "platform/terminal.h"

namespace {

// Every file the batch found: the log may name none of them, nor any output.
std::vector<std::string> FilesFound(const Batch& batch) {
  // Every path the batch came across, grouped or not: recordings in groups, files that failed to
  // load, earlier outputs and repaired originals.
  std::vector<std::string> files;
  for (const BatchGroup& group : batch.groups) {
    for (const ScannedRecording& recording : group.recordings) files.push_back(recording.path);
  }
  for (const LoadFailure& failure : batch.unloadable) files.push_back(failure.path);
  for (const SkippedFile& file : batch.earlier_outputs) files.push_back(file.path);
  for (const SkippedFile& file : batch.repaired_originals) files.push_back(file.path);
  return files;
}

std::vector<std::string> Outputs(const Batch& batch) {
  std::vector<std::string> outputs;
  for (const BatchGroup& group : batch.groups) {
    // Groups without an output name add nothing to compare the log with.
    if (!group.output.empty()) outputs.push_back(group.output);
  }
  return outputs;
}

// The groups that were not merged now, into the log, so that it tells what became of each.
void LogOutcomes(const Batch& batch, BatchProgress& progress) {
  for (const BatchGroup& group : batch.groups) {
    // Merged and failed groups are skipped; every other group gets a line with its state's name,
    // followed by ": " and the reason when there is one.
    if (group.state == GroupState::kMerged || group.state == GroupState::kFailed) continue;
    progress.LogLine(group, std::string(GroupStateName(group.state)) +
                                (group.reason.empty() ? "" : ": " + group.reason));
  }
}

int ExitCode(const Batch& batch, int signal_received, const ActivityLog* log) {
  const bool succeeded = BatchSucceeded(batch);
  // A signal that came after the last merge had ended stopped nothing.
  if (signal_received != 0 && !succeeded) return platform::InterruptExitCode(signal_received);
  // A log that could not be written turns a finished batch into a failure and is reported here; a
  // signal that stopped the batch takes precedence over it.
  if (log != nullptr && log->Failed()) {
    std::cerr << "kormerge-cli batch: cannot write the log " << Escaped(log->Path()) << ": "
              << log->Reason() << "\n";
    return kExitFailed;
  }
  return succeeded ? kExitDone : kExitFailed;
}

std::optional<std::string> CheckOptions(const BatchCommandOptions& options) {
  // Returns the first problem found, in this order; --max-gap is parsed here so that
  // RunBatchCommand can dereference ParseDuration's result without checking again.
  if (options.output_given && options.output_folder.empty())
    return "-o: the folder's name is empty";
  platform::FileSystem& file_system = platform::DefaultFileSystem();
  if (options.output_given && !file_system.IsFolder(options.output_folder)) {
    return "-o: not a folder: " + options.output_folder;
  }
  // Each PATH is compared with the output folder as a file, so another spelling of the same folder
  // is still caught.
  for (const std::string& path : options.paths) {
    // The output folder is never searched: as a PATH it would hide every recording.
    if (options.output_given && platform::SameFile(path, options.output_folder, file_system)) {
      return "-o: the output folder " + options.output_folder +
             " is a PATH to search; write the outputs into another folder";
    }
  }
  if (options.log_given) {
    if (const auto problem = ActivityLog::NameProblem(options.log)) return "--log: " + *problem;
  }
  if (!ParseDuration(options.max_gap)) {
    return "--max-gap: not a length of time: " + options.max_gap +
           " (a whole number and a unit: 90m, 6h, 2d)";
  }
  return std::nullopt;
}

}  // namespace

int RunBatchCommand(const BatchCommandOptions& options) {
  if (const std::optional<std::string> problem = CheckOptions(options)) {
    return UsageError("batch", *problem);
  }
  StopRequest stop;
  const InterruptSignals signals(stop);
  const BatchOptions batch_options{
      .max_gap_seconds = *ParseDuration(options.max_gap),
      .output_folder = options.output_given ? options.output_folder : std::string(),
      .dry_run = options.dry_run};
  BatchRunOptions run{.jobs = options.jobs,
                      .stop = &stop,
                      .strict = options.strict,
                      .newer_release_answer = AnswerGivenInAdvance(options.newer_release),
                      .retry_failed = options.retry_failed};
  // The batch is prepared before the log is looked at, because the log is checked against every
  // file found and every output chosen.
  Batch batch = PrepareBatch(options.paths, batch_options, run);

  std::unique_ptr<ActivityLog> log;
  if (options.log_given) {
    std::string error;
    std::vector<std::string> names = FilesFound(batch);
    const std::vector<std::string> outputs = Outputs(batch);
    // A dry run writes no log, but refuses the one that the run would refuse.
    if (options.dry_run) {
      if (const auto problem = ActivityLog::Problem(options.log, names, outputs)) {
        return UsageError("batch", *problem);
      }
    } else {
      // Open checks again what Problem checks, then creates or appends; any refusal is a usage
      // error.
      log = ActivityLog::Open(options.log, names, outputs, error);
      if (!log) return UsageError("batch", error);
    }
  }
  if (!options.json) PrintBatchTable(batch, std::cout);
  // The bar is drawn only when standard error is a terminal, and never with --quiet.
  const bool show_bar = !options.quiet && platform::IsTerminal(platform::StandardStream::kError);
  BatchProgress progress(batch, show_bar, !options.json, log.get(), stop,
                         NewerReleaseAnswerFor(options.newer_release));
  if (!options.dry_run) {
    // std::endl flushes, so the table is out before merging starts.
    if (!options.json) std::cout << std::endl;
    run.observer = &progress;
    RunBatch(batch, run);
    // ClearBar runs before LogOutcomes writes its lines through the same progress object.
    progress.ClearBar();
    LogOutcomes(batch, progress);
  }
  const BatchReportContext context{options.dry_run, batch_options.max_gap_seconds,
                                   signals.Received()};
  if (options.json) {
    PrintBatchJson(batch, context, std::cout);
  } else {
    std::cout << "\n" << BatchSummaryLine(batch, context) << "\n";
  }
  // Signals are read again here, so a signal that arrived at any point up to now is counted.
  return ExitCode(batch, signals.Received(), log.get());
}
