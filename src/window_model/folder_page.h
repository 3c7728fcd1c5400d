#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "window_model/recordings_page.h"
#include "window_model/requests.h"

// One group of the folder as its table shows it. The state is the core's (the batch report's
// names), passed through as it is, or "merging" while it runs.
struct GroupRow {
  BatchGroup group;
  std::string subject;     // UTF-8
  std::string recordings;  // how many
  std::string start;
  std::string length;
  std::string output;  // the file's name; the folder is on hover
  std::string state;
  std::string tip;
  bool checkable = false;  // only groups that can be merged (again) take a check mark
  bool checked = false;
};

struct FolderPageView {
  std::string folder;
  std::vector<GroupRow> groups;
  std::string status;
  bool progress_shown = false;
  bool progress_busy = false;  // its length unknown: the bar only says that work goes on
  int progress = 0;            // of kProgressSteps
  ButtonView merge, stop, back, close;
};

// The folder page of the window: the groups of a folder's recordings (the batch layer's
// sessions), each with a check box, and the checked ones merged one after the other with one
// progress bar and one log. Takes events, gives its view and requests; owns no thread.
class FolderPage {
 public:
  static constexpr int kProgressSteps = 1000;

  FolderPage(platform::FileSystem& files, RequestQueue& requests);

  void OnCloseAllowed(std::function<void()> closing) { continue_closing_ = std::move(closing); }

  // Looks for the groups of `folder`, in place of the ones shown.
  void Show(const std::string& folder);
  // The groups again, as they are now (a group merged elsewhere is one output more).
  void Rescan();
  void SetChecked(int row, bool checked);
  void MergePressed();
  void StopPressed();
  // The files of the group in `row`, to open on the recordings page; none while work runs.
  std::vector<std::string> OpenGroup(int row) const;
  bool Answer(int id, size_t answer);

  // What the work came to.
  void Scanned(Batch batch);
  void GroupStarted(size_t index, const BatchGroup& group);
  void GroupLine(size_t index, const std::string& text);
  void GroupProgress(size_t index, uint64_t bytes);
  void NewerReleaseAsked(const NewerReleaseQuestion& question);
  platform::Answer NewerReleaseAnswer() const { return newer_release_answer_; }
  void GroupFinished(size_t index, const BatchGroup& group);
  void MergesEnded();

  bool ReadyToClose();
  bool IsBusy() const { return stage_ != Stage::kIdle; }
  bool HasFolder() const { return !folder_.empty(); }

  FolderPageView View() const;
  const std::vector<std::string>& Log() const { return log_; }
  uint64_t LogGeneration() const { return log_generation_; }
  const BatchGroup& Group(int row) const { return rows_.at(size_t(row)).group; }

 private:
  enum class Stage { kScanning, kIdle, kMerging };
  struct Row {
    BatchGroup group;
    bool checked = false;
    bool running = false;
  };

  static bool CanMerge(const BatchGroup& group);
  int AskOnce(Question question);
  void Withdraw(QuestionTopic topic);
  void AddLogLine(const std::string& line);

  platform::FileSystem& files_;
  RequestQueue& requests_;
  std::function<void()> continue_closing_;

  std::string folder_;
  Stage stage_ = Stage::kIdle;
  std::vector<Row> rows_;
  std::string status_;
  std::vector<std::string> log_;
  uint64_t log_generation_ = 0;
  // The files and lines the log has told: a rescan tells only what is new.
  std::set<std::string> told_;

  // The run: each group's row, and the bytes behind its merge.
  std::vector<int> run_rows_;
  uint64_t run_bytes_ = 0;
  uint64_t finished_bytes_ = 0;
  std::map<size_t, uint64_t> running_bytes_;
  size_t started_ = 0;
  std::map<GroupState, size_t> ended_;  // how the groups of the run ended
  bool stop_asked_ = false;
  bool close_when_done_ = false;
  platform::Answer newer_release_answer_ = platform::Answer::kAbort;

  std::map<QuestionTopic, int> open_;
};
