/*
 * Builds a MergePlan in two stages. DescribeMerge fills in the files, gaps, channels and checks
 * from what loading already read. PlanMerge then runs MergeRecordings against a DryRunFileSystem,
 * unless Refusal stops it first, with a PlanObserver that writes the engine's warnings, drops,
 * tick shifts and counts into that same plan. DescribeFailedLoad gives the same description for a
 * load that failed, marked refused. The plan's files and the recordings list both follow
 * setup.files index for index, so the engine's file index and the checks' recording index land on
 * the right PlannedFile.
 */
#include "plan/merge_plan.h"

#include <algorithm>
#include <map>

#include "merge/merge_engine.h"
#include "plan/dry_run_file_system.h"
#include "plan/plan_checks.h"
#include "platform/local_time.h"
#include "recording/channel_selection.h"
#include "recording/loaded_recording.h"
#include "recording/time_stamp.h"

namespace {

// Collects what the engine reports, file by file.
class PlanObserver : public MergeObserver {
 public:
  // Holds a reference to `plan`, and current_ points into plan.files, so the plan must outlive the
  // observer and its files must not be added to while the engine runs.
  PlanObserver(MergePlan& plan, std::optional<platform::Answer> answer)
      : plan_(plan), answer_(answer) {}

  void OnFileStarted(size_t index, const std::string&) override {
    // An index past the described files leaves no current file, so the warnings, drops, segments
    // and tick shifts that follow belong to no file.
    current_ = index < plan_.files.size() ? &plan_.files[index] : nullptr;
  }
  void OnLine(LineKind kind, const std::string& text) override {
    // Other line kinds do not go into the plan.
    if (kind == LineKind::kWarning && current_ != nullptr) current_->warnings.push_back(text);
  }
  void OnInputDamaged(const std::string& path, const std::vector<std::string>& damage) override {
    // Damage becomes a plan-wide check, appended after the checks DescribeMerge made, whatever the
    // current file is.
    plan_.checks.push_back(DamagedInputCheck(path, damage));
  }
  void OnPacketDropped(DropKind kind, uint16_t size) override {
    if (current_ == nullptr) return;
    std::vector<PlannedDrop>& dropped = current_->dropped;
    // Drops are grouped by kind per file, each kind kept where it was first seen: drops of kinds
    // A, B, A with sizes 10, 4, 6 give A with 2 packets and 16 bytes, then B with 1 packet and 4
    // bytes.
    auto same = std::find_if(dropped.begin(), dropped.end(),
                             [kind](const PlannedDrop& drop) { return drop.kind == kind; });
    if (same == dropped.end()) same = dropped.insert(dropped.end(), PlannedDrop{kind});
    ++same->packets;
    same->bytes += size;
  }
  void OnSegmentStarted(uint32_t tick_shift) override {
    if (current_ != nullptr) current_->tick_shifts.push_back(tick_shift);
  }
  // A plan says what the merge does with the answer given, or once the user lets it go on.
  platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion&) override {
    // With no answer in the request the plan goes on as Ignore would, unlike AskAbortRetryIgnore,
    // which answers Abort when no handler is set.
    return answer_.value_or(platform::Answer::kIgnore);
  }
  void OnSegmentClosed(const SegmentCounts& as_read, const SegmentCounts& as_written) override {
    if (current_ != nullptr) ++current_->segments;
    // Totals add each segment's counts as read, in 64 bits; final_counts is overwritten at each
    // close, so it ends as the last closed segment's counts as written.
    plan_.total_counts.epochs += as_read.epochs;
    plan_.total_counts.events += as_read.events;
    plan_.total_counts.aux += as_read.aux;
    plan_.final_counts = as_written;
  }

 private:
  MergePlan& plan_;
  const std::optional<platform::Answer> answer_;
  PlannedFile* current_ = nullptr;
};

// The recordings in merge order, null where one did not load (only with --raw).
std::vector<const LoadedRecording*> InMergeOrder(const MergeSetup& setup, const RecordingSet& set) {
  // Keyed by path, so the result follows setup.files and not the set's own order; a path listed
  // twice in setup.files finds the same recording both times.
  std::map<std::string, const LoadedRecording*> by_path;
  for (const auto& recording : set.recordings)
    by_path.emplace(recording->FilePath(), recording.get());
  std::vector<const LoadedRecording*> recordings;
  for (const std::string& path : setup.files) {
    auto found = by_path.find(path);
    // A file missing from the set keeps its slot as null, so recordings[i] stays aligned with
    // setup.files[i].
    recordings.push_back(found == by_path.end() ? nullptr : found->second);
  }
  return recordings;
}

void DescribeFiles(const MergeSetup& setup, const std::vector<const LoadedRecording*>& recordings,
                   MergePlan& plan) {
  // Points into plan.files. It is read before the next push_back, which may reallocate, and is
  // then taken again from back().
  const PlannedFile* previous = nullptr;
  for (size_t i = 0; i < setup.files.size(); ++i) {
    PlannedFile file;
    file.path = setup.files[i];
    // A file that did not load is sized from setup.sizes when it has an entry there, else 0; a
    // loaded one is sized from its recording below.
    file.size = i < setup.sizes.size() ? setup.sizes[i] : 0;
    if (const LoadedRecording* recording = recordings[i]) {
      file.loaded = true;
      file.subject_id = recording->Header()->subjectId();
      file.start_time = recording->Header()->startTime();
      file.stop_time = recording->Summary()->stopTime();
      file.start_seconds = TimeStampToSeconds(file.start_time);
      file.stop_seconds = TimeStampToSeconds(file.stop_time);
      file.size = recording->FileSize();
      // Set only when this file and the one before it both loaded: a stop at 1000 s and a start at
      // 1060 s give 60, and an overlap gives a negative gap.
      if (previous != nullptr && previous->loaded) {
        file.gap_seconds = file.start_seconds - previous->stop_seconds;
      }
    }
    plan.files.push_back(std::move(file));
    previous = &plan.files.back();
  }
}

void DescribeChannels(const MergeRequest& request, const ChannelSelection& selection,
                      const std::vector<const LoadedRecording*>& recordings, MergePlan& plan) {
  std::vector<const LoadedRecording*> loaded;
  for (const LoadedRecording* recording : recordings) {
    if (recording != nullptr) loaded.push_back(recording);
  }
  // Only loaded recordings are explained; an empty reason is read as merged at the end.
  std::map<std::string, std::string> reasons = ExplainChannelSelection(loaded);
  if (request.channels) {
    // Chosen by name: the list decides, whatever the recordings say.
    for (const auto& [name, merged] : selection) reasons[name];
    for (auto& [name, reason] : reasons) {
      const auto chosen = selection.find(name);
      const bool merged = chosen != selection.end() && chosen->second;
      // The selection alone decides here: a channel the recordings would merge, but which the list
      // marks false or leaves out, gets the --channels reason.
      reason = merged ? "" : "not in the --channels list";
    }
  }
  for (const auto& [name, reason] : reasons)
    plan.channels.push_back({name, reason.empty(), reason});
}

}  // namespace

bool MergePlan::Has(const std::string& kind) const {
  return std::any_of(checks.begin(), checks.end(),
                     [&](const PlanCheck& check) { return check.kind == kind; });
}

MergePlan DescribeMerge(const MergeSetup& setup, const MergeRequest& request,
                        platform::FileSystem& file_system) {
  MergePlan plan;
  plan.output = setup.output;
  plan.time_zone = platform::LocalTimeZoneName();
  // With --raw nothing was loaded for the merge; what loads is still worth showing.
  const RecordingSet raw_set =
      request.raw ? LoadRecordingSet(setup.files, MergeOrder::kAsGiven, file_system)
                  : RecordingSet{};
  // Either way the list follows setup.files, with null for each file that did not load.
  const std::vector<const LoadedRecording*> recordings =
      InMergeOrder(setup, request.raw ? raw_set : setup.set);
  DescribeFiles(setup, recordings, plan);
  DescribeChannels(request, setup.selection, recordings, plan);
  // Runs last because CheckRecordings reads the plan's files and channels.
  plan.checks = CheckRecordings(recordings, plan, request.keep_order);
  return plan;
}

MergePlan DescribeFailedLoad(const MergeSetup& setup, const MergeRequest& request) {
  MergePlan plan;
  plan.output = request.output;
  plan.time_zone = platform::LocalTimeZoneName();
  // A setup holding only the request's files, so the files are listed as given; its sizes are
  // empty, so each file that did not load is sized 0.
  MergeSetup as_given;
  as_given.files = request.files;
  const std::vector<const LoadedRecording*> recordings = InMergeOrder(as_given, setup.set);
  DescribeFiles(as_given, recordings, plan);
  DescribeChannels(request, setup.selection, recordings, plan);
  plan.checks = CheckRecordings(recordings, plan, request.keep_order);
  plan.refused = true;
  // Two failures give "2 file(s) failed to load: <first> <second>", each failure's path standing
  // in where its error text is empty.
  plan.error = std::to_string(setup.set.failures.size()) + " file(s) failed to load:";
  for (const LoadFailure& failure : setup.set.failures) {
    plan.error += " " + (failure.error_text.empty() ? failure.path : failure.error_text);
  }
  return plan;
}

std::string ChannelReason(const MergePlan& plan, const std::string& name) {
  for (const PlannedChannel& channel : plan.channels) {
    // A name not in the plan gives the same empty string as a merged channel.
    if (channel.name == name) return channel.reason;
  }
  return {};
}

std::optional<std::string> Refusal(const MergePlan& plan, const MergeRequest& request) {
  // When mixed subjects are allowed nothing is searched; otherwise the first mixed-subjects check
  // decides, and no other kind refuses.
  if (request.allow_mixed_subjects) return std::nullopt;
  for (const PlanCheck& check : plan.checks) {
    if (check.kind == check_kind::kMixedSubjects) {
      return check.message + "; --allow-mixed-subjects merges them all the same";
    }
  }
  return std::nullopt;
}

PlanCheck DamagedInputCheck(const std::string& path, const std::vector<std::string>& damage) {
  std::string message = path + " is damaged: ";
  // Findings are joined by "; ": {"a", "b"} gives "<path> is damaged: a; b".
  for (size_t i = 0; i < damage.size(); ++i) message += (i ? "; " : "") + damage[i];
  return {check_kind::kDamagedInput, {path}, message};
}

MergePlan PlanMerge(MergeSetup& setup, const MergeRequest& request,
                    platform::FileSystem& file_system, const StopRequest* stop,
                    const std::function<void(const uint8_t*, size_t)>& output_tap) {
  // A refused plan returns before the dry run, so would_succeed stays false and output_size stays
  // 0.
  MergePlan plan = DescribeMerge(setup, request, file_system);
  if (const std::optional<std::string> refusal = Refusal(plan, request)) {
    plan.refused = true;
    plan.error = *refusal;
    return plan;
  }
  // The engine writes through dry_run, which counts the bytes (BytesWritten) and hands them to
  // output_tap instead of the disk.
  DryRunFileSystem dry_run(file_system, output_tap);
  PlanObserver observer(plan, request.newer_release_answer);
  MergeReport report;
  // A copy is passed, so whatever the engine does with it, setup.selection stays as loading left
  // it.
  ChannelSelection selection = setup.selection;
  plan.would_succeed =
      MergeRecordings(setup.output, setup.files, selection,
                      MergeOptions{.file_system = &dry_run,
                                   .report = &report,
                                   .observer = &observer,
                                   .expected_inputs = request.raw ? nullptr : &setup.loaded,
                                   .stop = stop,
                                   .strict = request.strict});
  // Taken whether or not the merge would succeed, so a failing run's size and error text are
  // reported too.
  plan.output_size = dry_run.BytesWritten();
  plan.error = report.error_text;
  return plan;
}
