#include "cli/merge_command.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/load_failures.h"
#include "cli/newer_release_answer.h"
#include "cli/terminal_progress.h"
#include "merge/default_output_path.h"
#include "merge/merge_engine.h"
#include "platform/same_file.h"
#include "recording/recording_set.h"

namespace {

constexpr int kMerged = 0;
constexpr int kMergeFailed = 1;
constexpr int kUsageError = 2;

// What the engine gets: files in merge order, the selection, and sizes for the progress bar.
struct MergePlan {
  std::vector<std::string> files;
  ChannelSelection selection;
  std::vector<uint64_t> sizes;
  std::vector<platform::FileIdentity> loaded;  // empty when nothing was loaded (--raw)
};

int Usage(const std::string& text) {
  std::cerr << "kormerge-cli merge: " << text << "\n";
  return kUsageError;
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

uint64_t SizeOnDisk(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

// Names in `wanted` become merged, all others not; unknown names are a usage error.
bool ApplyChannelList(const std::vector<std::string>& wanted, bool check_names,
                      ChannelSelection& selection, std::string& error) {
  for (const std::string& name : wanted) {
    if (check_names && selection.find(name) == selection.end()) {
      std::string known;
      for (const auto& [channel, merged] : selection)
        known += (known.empty() ? "" : ", ") + channel;
      error = "no recording has a channel named '" + name +
              "'; channels: " + (known.empty() ? "(none)" : known);
      return false;
    }
  }
  for (auto& [channel, merged] : selection) merged = false;
  for (const std::string& name : wanted) selection[name] = true;
  return true;
}

// Loads and orders the recordings as the window does; failures are reported here.
bool PlanFromRecordings(const MergeCommandOptions& options, MergePlan& plan) {
  RecordingSet set = LoadRecordingSet(
      options.files, options.keep_order ? MergeOrder::kAsGiven : MergeOrder::kByStartTime);
  PrintLoadFailures(set.failures, std::cerr);
  if (!set.failures.empty()) {
    std::cerr << "kormerge-cli merge: nothing merged: " << set.failures.size()
              << " file(s) failed to load\n";
    return false;
  }
  plan.files = set.FileList();
  plan.selection = std::move(set.selection);
  for (const auto& recording : set.recordings) plan.sizes.push_back(recording->FileSize());
  plan.loaded = set.Identities();
  return true;
}

}  // namespace

int RunMergeCommand(const MergeCommandOptions& options) {
  if (options.files.size() < 2) return Usage("at least two recordings are needed");
  if (const auto repeated = platform::FindRepeatedFile(options.files)) {
    return Usage("file given twice: " + *repeated);
  }
  if (options.raw && !options.channels_given) return Usage("--raw needs --channels");

  MergePlan plan;
  if (options.raw) {
    plan.files = options.files;
    for (const std::string& file : plan.files) plan.sizes.push_back(SizeOnDisk(file));
  } else if (!PlanFromRecordings(options, plan)) {
    return kUsageError;
  }
  if (options.channels_given) {
    std::string error;
    if (!ApplyChannelList(options.channels, !options.raw, plan.selection, error))
      return Usage(error);
  }
  const std::string output =
      options.output.empty() ? DefaultOutputPath(plan.files.front()) : options.output;

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(nullptr, &std::fclose);
  if (!options.log.empty()) {
    log.reset(std::fopen(options.log.c_str(), "w"));
    if (!log) return Usage("cannot write the log " + options.log + ": " + std::strerror(errno));
  }
  InstallNewerReleaseAnswer(options.newer_release);
  // Past the file size limit a write must fail with EFBIG, not kill us before we can say so.
  ::signal(SIGXFSZ, SIG_IGN);

  const bool show_bar = !options.quiet && ::isatty(STDERR_FILENO);
  TerminalProgress progress(show_bar, plan.sizes, log.get());
  MergeReport report;
  const bool merged =
      MergeRecordings(output.c_str(), &progress, plan.files, plan.selection,
                      MergeOptions{.report = &report,
                                   .observer = &progress,
                                   .expectedInputs = options.raw ? nullptr : &plan.loaded});
  progress.ClearBar();
  if (merged) {
    std::cout << "Merged " << plan.files.size() << " recordings into " << output << "\n";
    return kMerged;
  }
  progress.AddLogLine("FAILED!");
  std::cerr << "kormerge-cli merge: FAILED: " << report.Description() << "\n";
  if (report.systemError != 0) {
    std::cerr << "kormerge-cli merge: " << std::strerror(report.systemError) << "\n";
  } else if (IsFolder(output)) {
    // Refused before the system was asked; "already exists" alone does not say it is a folder.
    std::cerr << "kormerge-cli merge: " << std::strerror(EISDIR) << "\n";
  }
  return kMergeFailed;
}
