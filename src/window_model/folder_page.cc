/*
 * Holds the folder page's state and turns user actions and worker reports into requests and a
 * view. Show or Rescan enqueues a folder scan, and Scanned fills the rows. MergePressed copies the
 * checked, mergeable groups into one run and enqueues it. GroupStarted, GroupLine, GroupProgress
 * and GroupFinished then report on each group by its index in the run, and MergesEnded returns the
 * page to idle. Questions go through AskOnce, with at most one open per topic, and Answer maps
 * each reply back. Scanned and MergesEnded ignore reports that arrive in another stage.
 */
#include "window_model/folder_page.h"

#include <algorithm>
#include <utility>

#include "recording/time_stamp.h"
#include "window_model/window_texts.h"

namespace {

// With no '/' rfind returns npos, and npos + 1 wraps to 0, so the whole string is returned.
std::string FileName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

ButtonView Button(std::string text, bool enabled = true, bool shown = true) {
  return {shown, enabled, std::move(text)};
}

}  // namespace

FolderPage::FolderPage(platform::FileSystem& files, RequestQueue& requests)
    : files_(files), requests_(requests) {}

bool FolderPage::CanMerge(const BatchGroup& group) {
  // Failed ones too: a stopped merge, or one whose cause was dealt with, is tried again.
  switch (group.state) {
    case GroupState::kPlanned:
    case GroupState::kNotStarted:
    case GroupState::kFailed:
      return true;
    default:
      return false;
  }
}

// Ignored while busy. A new folder clears the log and the record of what it has already told, and
// bumps log_generation_ so a viewer of Log() can tell the log was replaced rather than extended.
// Showing the same folder again keeps both, so a problem is not logged twice.
void FolderPage::Show(const std::string& folder) {
  if (IsBusy()) return;
  if (folder != folder_) {
    log_.clear();
    ++log_generation_;
    told_.clear();
  }
  folder_ = folder;
  rows_.clear();
  // A folder that is not there has no recordings to look for; it is no file that failed.
  if (!files_.IsFolder(folder)) {
    status_ = files_.PathExists(folder) ? folder + " is not a folder." : folder + " was not found.";
    return;
  }
  Rescan();
}

void FolderPage::Rescan() {
  if (IsBusy() || folder_.empty() || !files_.IsFolder(folder_)) return;
  stage_ = Stage::kScanning;
  status_ = ScanningText(folder_);
  requests_.Add(request::ScanFolder{folder_});
}

// told_ holds the paths and lines already logged, and insert(...).second is true only for a new
// entry, so each problem is logged once per folder. The rows are rebuilt with exactly the planned
// groups checked, so marks set before a rescan are lost.
void FolderPage::Scanned(Batch batch) {
  if (stage_ != Stage::kScanning) return;
  stage_ = Stage::kIdle;
  for (const LoadFailure& failure : batch.unloadable) {
    if (told_.insert(failure.path).second) AddLogLine("Not loaded: " + failure.error_text);
  }
  for (const std::vector<SkippedFile>* files : {&batch.earlier_outputs, &batch.repaired_originals})
    for (const SkippedFile& file : *files) {
      if (told_.insert(file.path).second) AddLogLine(NotAnInputLine(file));
    }
  for (const BatchGroup& group : batch.groups) {
    if (group.partial_files.empty()) continue;
    const std::string line = PartialFilesLine(group);
    if (told_.insert(line).second) AddLogLine(line);
  }
  status_ = ScanSummaryText(batch);
  rows_.clear();
  for (BatchGroup& group : batch.groups) {
    const bool planned = group.state == GroupState::kPlanned;
    rows_.push_back({std::move(group), planned, false});
  }
}

// Out-of-range rows and groups that cannot be merged are ignored, so only checkable rows take a
// mark.
void FolderPage::SetChecked(int row, bool checked) {
  if (row < 0 || size_t(row) >= rows_.size() || !CanMerge(rows_[size_t(row)].group)) return;
  rows_[size_t(row)].checked = checked;
}

// run_rows_[k] is the table row of the run's k-th group. The worker reports by k, which is how
// each report finds its row. run_bytes_ sums the inputs for the progress bar. With nothing
// checked, the page stays idle and shows a hint instead of sending an empty request.
void FolderPage::MergePressed() {
  if (stage_ != Stage::kIdle) return;
  Batch run;
  run_rows_.clear();
  run_bytes_ = finished_bytes_ = 0;
  running_bytes_.clear();
  started_ = 0;
  ended_.clear();
  for (size_t row = 0; row < rows_.size(); ++row) {
    if (!rows_[row].checked || !CanMerge(rows_[row].group)) continue;
    BatchGroup group = rows_[row].group;
    // A group that a stop kept from starting, or that failed, is merged as planned.
    group.state = GroupState::kPlanned;
    group.reason.clear();
    run_bytes_ += group.InputBytes();
    run_rows_.push_back(int(row));
    run.groups.push_back(std::move(group));
  }
  if (run_rows_.empty()) {
    status_ = NothingCheckedText();
    return;
  }
  stage_ = Stage::kMerging;
  stop_asked_ = false;
  close_when_done_ = false;
  requests_.Add(request::MergeGroups{std::move(run)});
}

void FolderPage::StopPressed() {
  if (stage_ != Stage::kMerging || stop_asked_) return;
  AskOnce(YesNoQuestion(QuestionTopic::kStopGroups, StopBatchQuestion(false)));
}

std::vector<std::string> FolderPage::OpenGroup(int row) const {
  if (stage_ != Stage::kIdle || row < 0 || size_t(row) >= rows_.size()) return {};
  return rows_[size_t(row)].group.Files();
}

// started_ counts the groups begun in this run and goes into the status text with the run's size.
void FolderPage::GroupStarted(size_t index, const BatchGroup& group) {
  if (index >= run_rows_.size()) return;
  running_bytes_[index] = 0;
  rows_[size_t(run_rows_[index])].running = true;
  AddLogLine(
      GroupLogLine(group, "merging " + std::to_string(group.recordings.size()) + " recordings"));
  status_ = MergingGroupText(++started_, run_rows_.size(), group);
}

void FolderPage::GroupLine(size_t index, const std::string& text) {
  if (index < run_rows_.size())
    AddLogLine(GroupLogLine(rows_[size_t(run_rows_[index])].group, text));
}

void FolderPage::GroupProgress(size_t index, uint64_t bytes) {
  running_bytes_[index] = bytes;
}

// The answer is reset to abort before asking, so NewerReleaseAnswer gives abort until a reply
// arrives, and it stays abort if the question is withdrawn.
void FolderPage::NewerReleaseAsked(const NewerReleaseQuestion& question) {
  newer_release_answer_ = platform::Answer::kAbort;
  AskOnce({QuestionTopic::kNewerRelease,
           question.text,
           {"&Abort", "&Retry", "&Ignore"},
           kAbort,
           kAbort,
           true});
}

// finished_bytes_ gains the group's inputs unless the group never started. A failure during a stop
// keeps the row's mark, while any other failure, or an outcome that CanMerge rejects, clears it.
void FolderPage::GroupFinished(size_t index, const BatchGroup& group) {
  if (index >= run_rows_.size()) return;
  running_bytes_.erase(index);
  ++ended_[group.state];
  if (group.state != GroupState::kNotStarted) finished_bytes_ += group.InputBytes();
  Row& row = rows_[size_t(run_rows_[index])];
  // A group that a stop ended or kept from starting stays checked for the next Merge checked.
  row.checked =
      row.checked && CanMerge(group) && (group.state != GroupState::kFailed || stop_asked_);
  row.group = group;
  row.running = false;
  AddLogLine(GroupLogLine(group, GroupResultText(group)));
}

// The stop and newer-release questions no longer apply, so they are withdrawn. close_when_done_ is
// cleared before continue_closing_ runs, so a close waiting for the stop happens only once.
void FolderPage::MergesEnded() {
  if (stage_ != Stage::kMerging) return;
  Withdraw(QuestionTopic::kStopGroups);
  Withdraw(QuestionTopic::kStopGroupsAndClose);
  Withdraw(QuestionTopic::kNewerRelease);
  stage_ = Stage::kIdle;
  status_ = BatchEndedText(ended_);
  if (std::exchange(close_when_done_, false) && continue_closing_) continue_closing_();
}

// While merging this returns false. If a stop is under way, the close waits for MergesEnded.
// Otherwise the user is asked whether to stop and close, unless the plain stop question is already
// open; answering that one does not close the window.
bool FolderPage::ReadyToClose() {
  if (stage_ != Stage::kMerging) return true;
  // The window stays until the stopped merges have removed their unfinished outputs.
  if (stop_asked_) {
    close_when_done_ = true;
  } else if (!open_.count(QuestionTopic::kStopGroups)) {
    AskOnce(YesNoQuestion(QuestionTopic::kStopGroupsAndClose, StopBatchQuestion(true)));
  }
  return false;
}

// Returns false only for an id this page did not ask. For the newer-release question, any unknown
// button counts as abort. For the stop questions, only the first yes during a merge sends
// StopGroups, and the close variant also marks the window to close when the merges end.
bool FolderPage::Answer(int id, size_t answer) {
  const auto open = std::find_if(open_.begin(), open_.end(),
                                 [id](const auto& question) { return question.second == id; });
  if (open == open_.end()) return false;
  const QuestionTopic topic = open->first;
  open_.erase(open);
  if (topic == QuestionTopic::kNewerRelease) {
    newer_release_answer_ = answer == kIgnore  ? platform::Answer::kIgnore
                            : answer == kRetry ? platform::Answer::kRetry
                                               : platform::Answer::kAbort;
    return true;
  }
  if (answer != kYes || stage_ != Stage::kMerging || stop_asked_) return true;
  stop_asked_ = true;
  close_when_done_ = topic == QuestionTopic::kStopGroupsAndClose;
  status_ = "Stopping...";
  requests_.Add(request::StopGroups{});
  return true;
}

// Progress is the finished groups' bytes plus the running groups' reported bytes, capped at
// run_bytes_ and scaled to kProgressSteps, so 300 of 1200 bytes gives 250. An empty run shows a
// full bar. A row shows as checked only while it can be merged.
FolderPageView FolderPage::View() const {
  FolderPageView view;
  view.folder = folder_;
  view.status = status_;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const BatchGroup& group = row.group;
    GroupRow shown{group,
                   RecordingText(group.subject_id),
                   std::to_string(group.recordings.size()),
                   group.recordings.empty() ? std::string()
                                            : FormatTimeStamp(group.recordings.front().start_time),
                   GroupLengthText(group),
                   group.output.empty() ? "-" : FileName(group.output),
                   row.running ? "merging" : GroupStateText(group),
                   GroupToolTip(group),
                   CanMerge(group),
                   row.checked && CanMerge(group)};
    view.groups.push_back(std::move(shown));
  }
  const bool idle = stage_ == Stage::kIdle;
  view.progress_shown = !idle;
  view.progress_busy = stage_ == Stage::kScanning;
  if (stage_ == Stage::kMerging) {
    uint64_t done = finished_bytes_;
    for (const auto& [index, bytes] : running_bytes_) done += bytes;
    view.progress = run_bytes_ == 0 ? kProgressSteps
                                    : int(std::min(done, run_bytes_) * kProgressSteps / run_bytes_);
  }
  const bool anyChecked = std::any_of(rows_.begin(), rows_.end(), [](const Row& row) {
    return row.checked && CanMerge(row.group);
  });
  const bool anyCheckable =
      std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return CanMerge(row.group); });
  // A button that cannot be pressed says why.
  if (idle && anyCheckable && !anyChecked) view.status += " " + NothingCheckedText();
  view.merge = Button("&Merge checked", idle && anyChecked);
  view.stop = Button("S&top", !stop_asked_, stage_ == Stage::kMerging);
  view.back = Button("&Back to the recordings", idle);
  view.close = Button("&Close", true);
  return view;
}

// Asking again on a topic that is still open returns the open question's id instead of posting a
// second question.
int FolderPage::AskOnce(Question question) {
  const QuestionTopic topic = question.topic;
  if (const auto open = open_.find(topic); open != open_.end()) return open->second;
  const int id = requests_.Ask(std::move(question));
  open_[topic] = id;
  return id;
}

void FolderPage::Withdraw(QuestionTopic topic) {
  const auto open = open_.find(topic);
  if (open == open_.end()) return;
  requests_.Add(request::Withdraw{open->second});
  open_.erase(open);
}

void FolderPage::AddLogLine(const std::string& line) {
  log_.push_back(line);
}
