#include "cli/merge_command.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <memory>

#include "cli/activity_log.h"
#include "cli/exit_codes.h"
#include "cli/interrupt_signals.h"
#include "cli/load_failures.h"
#include "cli/newer_release_answer.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "merge/merge_engine.h"
#include "merge/merge_setup.h"
#include "merge/stop_request.h"

namespace {

int Usage(const std::string& text) {
  std::cerr << "kormerge-cli merge: " << Escaped(text) << "\n";
  return kExitUsage;
}

MergeRequest RequestOf(const MergeCommandOptions& options) {
  MergeRequest request;
  request.files = options.files;
  request.keep_order = options.keep_order;
  request.raw = options.raw;
  request.output = options.output;
  if (!options.channel_lists.empty() || !options.channel_names.empty()) {
    std::vector<std::string> names;
    for (const std::string& list : options.channel_lists) {
      for (std::string& name : SplitChannelList(list)) names.push_back(std::move(name));
    }
    names.insert(names.end(), options.channel_names.begin(), options.channel_names.end());
    request.channels = std::move(names);
  }
  return request;
}

// What the user reads at the end of a run that failed, after the engine's own lines.
void ReportFailure(const MergeReport& report, int signal_received) {
  std::cerr << "kormerge-cli merge: FAILED: " << Escaped(report.Description()) << "\n";
  if (report.systemError != 0) {
    std::cerr << "kormerge-cli merge: " << std::strerror(report.systemError) << "\n";
  }
  if (!report.keptAt.empty()) {
    std::cerr << "kormerge-cli merge: what was written is in " << Escaped(report.keptAt) << "\n";
  }
  if (signal_received != 0) {
    std::cerr << "kormerge-cli merge: stopped by SIG" << ::sigabbrev_np(signal_received) << "\n";
  }
}

int Merge(MergeSetup& setup, const MergeCommandOptions& options, ActivityLog* log) {
  InstallNewerReleaseAnswer(options.newer_release);
  // Past the file size limit a write must fail with EFBIG, not kill us before we can say so.
  ::signal(SIGXFSZ, SIG_IGN);
  StopRequest stop;
  const InterruptSignals signals(stop);
  const bool show_bar = !options.quiet && ::isatty(STDERR_FILENO);
  TerminalProgress progress(show_bar, setup.sizes, log, &stop);
  MergeReport report;
  const bool merged =
      MergeRecordings(setup.output.c_str(), &progress, setup.files, setup.selection,
                      MergeOptions{.report = &report,
                                   .observer = &progress,
                                   .expectedInputs = options.raw ? nullptr : &setup.loaded,
                                   .stop = &stop});
  progress.ClearBar();
  if (merged) {
    std::cout << "Merged " << setup.files.size() << " recordings into " << Escaped(setup.output)
              << "\n";
    return kExitDone;
  }
  progress.AddLogLine("FAILED!");
  ReportFailure(report, signals.Received());
  if (log != nullptr && log->Failed()) {
    std::cerr << "kormerge-cli merge: cannot write the log " << Escaped(log->Path()) << ": "
              << log->Reason() << "\n";
  }
  return signals.Received() != 0 ? kExitSignalBase + signals.Received() : kExitFailed;
}

}  // namespace

std::vector<std::string> SplitChannelList(const std::string& list) {
  std::vector<std::string> names(1);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '\\' && i + 1 < list.size() && (list[i + 1] == ',' || list[i + 1] == '\\')) {
      names.back() += list[++i];
    } else if (list[i] == ',') {
      names.emplace_back();
    } else {
      names.back() += list[i];
    }
  }
  return names;
}

int RunMergeCommand(const MergeCommandOptions& options) {
  if (options.output_given && options.output.empty()) return Usage("-o: the output name is empty");
  if (options.log_given && options.log.empty()) return Usage("--log: the log's name is empty");
  MergeSetup setup = SetUpMerge(RequestOf(options));
  if (!setup.set.failures.empty()) {
    PrintLoadFailures(setup.set.failures, std::cerr);
    std::cerr << "kormerge-cli merge: nothing merged: " << setup.set.failures.size()
              << " file(s) failed to load\n";
    return kExitUsage;
  }
  if (!setup.error.empty()) return Usage(setup.error);

  std::unique_ptr<ActivityLog> log;
  if (options.log_given) {
    std::string error;
    log = ActivityLog::Open(options.log, options.files, setup.output, error);
    if (!log) return Usage(error);
  }
  return Merge(setup, options, log.get());
}
