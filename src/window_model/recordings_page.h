#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/merge_observer.h"
#include "plan/check_consequences.h"
#include "plan/merge_plan.h"
#include "recording/channel_selection.h"
#include "recording/recording_set.h"
#include "repair/repair.h"
#include "window_model/requests.h"

class LoadedRecording;

// How a row of the recording list is marked: a recording, or what stands in the way of a merge.
enum class RowMark { kRecording, kNotLoaded, kCutShort, kDamaged };

struct RecordingRow {
  std::string path;
  RowMark mark = RowMark::kRecording;
  std::string text;  // as the row reads; it holds `path`, whose folders give way when room is short
  std::string tip;   // on hover: paragraphs apart by an empty line
  // The recording's times in calendar seconds, for a picture of the merge; -1 when unknown.
  int64_t start_seconds = -1;
  int64_t stop_seconds = -1;
};

struct ChannelRow {
  std::string name;
  bool merged = false;
  std::string text;  // "EEG", or "EMG — not merged: <why>"
};

// What activating a row of the check list does.
enum class CheckOffer {
  kNone,
  kSelectRecording,      // selects the recording concerned, to remove or repair it
  kChooseOutput,         // opens the output dialog
  kDeleteEarlierOutput,  // asks to delete the incomplete output of an earlier merge
};

struct CheckRow {
  std::string kind;  // a kind of the plan's checks, or "merge-would-fail", "failed-earlier"
  WindowWeight weight = WindowWeight::kWarning;
  std::string text;
  std::vector<std::string> files;
  CheckOffer offer = CheckOffer::kNone;
};

struct ButtonView {
  bool shown = true;
  bool enabled = true;
  std::string text;  // "&" before the mnemonic
};

enum class MergeStage { kChoosing, kMerging, kMerged, kFailed };

// Everything the recordings page shows, as the window draws it.
struct RecordingsView {
  MergeStage stage = MergeStage::kChoosing;
  std::vector<RecordingRow> recordings;  // the loaded ones in merge order, then those that failed
  int selected = -1;
  bool recordings_enabled = true;
  // Before the merge: the channels and the details; from the merge on, the log in their place.
  bool choosing_shown = true;
  std::vector<ChannelRow> channels;  // sorted as a list box sorts, without regard to case
  std::string details;
  std::vector<std::string> detail_tips;  // by line of `details`; empty: none for that line
  std::vector<CheckRow> checks;          // what stands in the way first, then the plan's checks
  std::string status;
  std::string status_tip;  // more than the status says; empty: the status itself
  std::string output;      // the name as typed, chosen or proposed (bytes)
  std::string output_tip;  // where it leads: the whole path
  bool output_enabled = true;
  bool progress_shown = false;
  int progress = 0;           // 0 to 100, over all the recordings' bytes
  std::string progress_file;  // beside the bar: "File 2 of 3"
  bool log_shown = false;
  ButtonView add, remove, repair, folder, back_to_folder, browse;
  ButtonView merge, stop, close, delete_partial, keep_partial, try_again, new_merge, open_folder;
  // The plan shown (the recordings' times, gaps and segments), or null with nothing loaded.
  const MergePlan* plan = nullptr;
};

// The recordings page of the window: the chosen recordings, their checks and channels, the
// output name, and one merge at a time with its progress, log and aftermath; and the repair of a
// recording cut short. Takes events, gives its view and requests; never waits and owns no thread.
class RecordingsPage {
 public:
  RecordingsPage(platform::FileSystem& files, RequestQueue& requests);
  ~RecordingsPage();

  // The window calls these to go on closing once an answer allows it, and to show a folder
  // dropped on the list.
  void OnCloseAllowed(std::function<void()> closing) { continue_closing_ = std::move(closing); }
  void OnFolderDropped(std::function<void(const std::string&)> show) {
    show_folder_ = std::move(show);
  }

  // The chosen files, in place of the listed ones (start-up, a group of a folder).
  void Open(const std::vector<std::string>& paths);
  void AddPressed();
  void FilesChosen(const std::vector<std::string>& paths);
  void FilesDropped(const std::vector<std::string>& paths);
  void RowSelected(int row);
  void RemovePressed();
  void RepairPressed();
  // Double-click: repairs a row cut short, as Repair a copy... does.
  void RowActivated(int row);
  void OutputTyped(const std::string& name);
  void BrowsePressed();
  void OutputChosen(OutputPurpose purpose, const std::optional<std::string>& path);
  void CheckActivated(int row);
  void MergePressed();
  void StopPressed();
  // Escape: during a merge it asks to stop it, else it closes.
  bool EscapeStopsMerge() const { return stage_ == MergeStage::kMerging; }
  void DeletePartialPressed();
  void KeepPartialPressed();
  void TryAgainPressed();
  void NewMergePressed();
  void OpenFolderPressed();
  // An answer to a question this page asked; false when it did not ask it (or withdrew it).
  bool Answer(int id, size_t answer);

  // What the window's work came to.
  void WholePlanRead(uint64_t generation, MergePlan plan);
  void RepairsPlanned(uint64_t generation, std::vector<RepairPlan> plans);
  void RepairEnded(const std::string& path, const std::string& output, const RepairResult& result);
  void MergeFileStarted(size_t index, const std::string& path);
  void MergeLine(LineKind kind, const std::string& text);
  void MergePosition(int percent);
  // The merge waits for the answer, which NewerReleaseAnswer() gives once the question is done.
  void NewerReleaseAsked(const NewerReleaseQuestion& question);
  platform::Answer NewerReleaseAnswer() const { return newer_release_answer_; }
  void MergeEnded(bool merged, const MergeReport& report);
  void FileDeleted(const std::string& path, bool deleted);

  // Asks what must be answered before the window may close; true when nothing stands in the way.
  bool ReadyToClose();
  bool IsMerging() const { return stage_ == MergeStage::kMerging; }
  bool IsRepairing() const { return !repairing_.empty(); }
  // Whether a merge ended since the last call (a group merged: the folder's groups change).
  bool TakeMergedSinceAsked();

  RecordingsView View() const;
  // The activity log; a new generation starts it again from its first line.
  const std::vector<std::string>& Log() const { return log_; }
  uint64_t LogGeneration() const { return log_generation_; }
  // The loaded recordings' paths in merge order.
  std::vector<std::string> Files() const;
  const ChannelSelection& Selection() const { return selection_; }
  size_t RecordingCount() const { return recordings_.size(); }

 private:
  struct Verdict;

  void Load(std::vector<std::string> chosen);
  std::vector<std::string> ChosenFiles() const;
  void Propose(const std::string& output);
  std::string OutputPath() const;
  Verdict Decide() const;
  std::vector<CheckRow> Checks(const Verdict& verdict) const;
  std::string StatusText(const Verdict& verdict) const;
  void Details(RecordingsView& view) const;
  std::vector<RecordingRow> Rows() const;
  const RepairPlan* RepairableAt(int row) const;
  size_t CutShortCount() const;
  bool FailingAt(int row) const;
  void AskBeforeMerging(bool subjectsAnswered);
  void StartMerge();
  void AddLogLine(const std::string& line);
  void AskToRepair(int row);
  void StartRepair(const std::string& path, const std::string& output);
  void TakeRepairedCopy(const std::string& path, const std::string& copy);
  void AskToDeleteEarlierOutput();
  void DeletePartial();
  void LeaveFinished();
  int AskOnce(Question question);
  void Withdraw(QuestionTopic topic);

  platform::FileSystem& files_;
  RequestQueue& requests_;
  std::function<void()> continue_closing_;
  std::function<void(const std::string&)> show_folder_;

  // The chosen files, loaded, in merge order; those that failed; and what the plan says of them.
  std::vector<std::unique_ptr<LoadedRecording>> recordings_;
  std::vector<LoadFailure> failures_;
  ChannelSelection selection_;
  MergePlan plan_;
  bool whole_plan_ = false;  // read whole, not only the headers
  uint64_t generation_ = 0;  // of the chosen set: work for an older one is dropped
  std::map<std::string, RepairPlan> repair_plans_;  // of the failures, by path, once read
  int selected_ = -1;

  // The output name: the person's, or the program's proposal.
  std::string output_;
  bool output_proposed_ = false;

  MergeStage stage_ = MergeStage::kChoosing;
  std::vector<std::string> log_;
  uint64_t log_generation_ = 0;
  // The running or ended merge.
  std::string merge_output_;
  std::vector<uint64_t> sizes_;
  uint64_t before_ = 0;        // bytes of the files before the current one
  size_t current_ = SIZE_MAX;  // the file being merged
  int progress_ = 0;
  std::string file_status_;  // which file is merged
  std::string merge_status_;
  std::string progress_file_;
  bool stop_asked_ = false;  // answered Yes: the merge is being stopped
  bool close_when_ended_ = false;
  bool merged_since_asked_ = false;
  std::string after_status_;  // the status once it has ended
  // A failed merge's incomplete output about which the person has not said what to do yet.
  std::string undecided_partial_;
  std::string partial_text_;
  std::optional<platform::FileIdentity> partial_identity_;
  bool close_after_delete_ = false;
  std::string deleting_;  // an earlier merge's incomplete output, once asked about
  platform::Answer newer_release_answer_ = platform::Answer::kAbort;

  // The repair of a failed file: asked about, or running.
  std::string repair_path_;
  std::string repair_output_;
  std::string repairing_;

  std::map<QuestionTopic, int> open_;  // the questions asked and not answered yet
};
