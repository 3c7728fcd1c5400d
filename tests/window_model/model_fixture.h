#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch/batch.h"
#include "merge/stop_request.h"
#include "platform/file_system.h"
#include "recording/records.h"
#include "repair/repair.h"
#include "samples/recording_builder.h"
#include "support/fake_file_system.h"
#include "support/temp_dir.h"
#include "window_model/window_files.h"
#include "window_model/window_model.h"

namespace model_test {

using Fields = RecordingBuilder::ChannelFields;

inline std::vector<Fields> TwoChannels() {
  return {{.name = "EEG", .unit = "uV", .sampleInterval = 4, .index = 0x8000},
          {.name = "EMG", .unit = "mV", .sampleInterval = 8, .index = 0x8001}};
}

inline const char* TopicName(QuestionTopic topic) {
  switch (topic) {
    case QuestionTopic::kStopMerge:
      return "StopMerge";
    case QuestionTopic::kStopMergeAndClose:
      return "StopMergeAndClose";
    case QuestionTopic::kStopRepairAndClose:
      return "StopRepairAndClose";
    case QuestionTopic::kMixedSubjects:
      return "MixedSubjects";
    case QuestionTopic::kOverlap:
      return "Overlap";
    case QuestionTopic::kNewerRelease:
      return "NewerRelease";
    case QuestionTopic::kRepair:
      return "Repair";
    case QuestionTopic::kRepairedCopyExists:
      return "RepairedCopyExists";
    case QuestionTopic::kDeleteEarlierOutput:
      return "DeleteEarlierOutput";
    case QuestionTopic::kDeletePartialAndClose:
      return "DeletePartialAndClose";
    case QuestionTopic::kStopGroups:
      return "StopGroups";
    case QuestionTopic::kStopGroupsAndClose:
      return "StopGroupsAndClose";
  }
  return "?";
}

// The window model, and a window around it as small as a test needs: the recordings are built in
// memory (in a real folder, so that output names are checked against it), the work the model asks
// for runs at once on this thread, and questions are answered from a script. What the model asked
// is kept as short texts ("Ask StopMerge", "DeleteFile /tmp/x/a.tsd", "Close").
class ModelTest : public ::testing::Test {
 protected:
  // A small valid recording in memory, started at `hour`:`minute` on 2012-06-20 and one minute
  // long; `middle` is put among its packets.
  std::string Recording(const std::string& name, int hour, int minute = 0,
                        const std::vector<Fields>& channels = TwoChannels(),
                        const std::string& subject = "SUBJ-001", uint32_t release = 0,
                        const std::vector<uint8_t>& middle = {}) {
    files_.AddFile(Path(name), Build(hour, minute, channels, subject, release, middle));
    return Path(name);
  }

  static std::vector<uint8_t> Build(int hour, int minute,
                                    const std::vector<Fields>& channels = TwoChannels(),
                                    const std::string& subject = "SUBJ-001", uint32_t release = 0,
                                    const std::vector<uint8_t>& middle = {}) {
    const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, hour, minute, 0);
    RecordingBuilder builder;
    if (release != 0) builder.Release(release);
    builder.Subject(subject).StartTime(start);
    for (const Fields& channel : channels) builder.Channel(channel);
    builder.Start(1000, start);
    for (int packet = 0; packet < 3; ++packet) {
      for (const Fields& channel : channels)
        builder.Data(channel.index & 0x7FFFu, 32, static_cast<uint16_t>(packet * 32));
      builder.TickStamped(2000 + 1000 * packet);
      if (packet == 1 && !middle.empty()) builder.Bytes(middle);
    }
    builder.Summary({.tick = 5000,
                     .stopTime = MakeTimeStamp(2012, 6, 20, hour, minute + 1, 0),
                     .epochCount = 2,
                     .eventCount = 3});
    return builder.Build();
  }

  // The same on the disk, where a folder's scan finds it.
  std::string RecordingOnDisk(const std::string& name, int hour, int minute,
                              const std::string& subject) {
    const std::string path = Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::vector<uint8_t> bytes = Build(hour, minute, TwoChannels(), subject);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  // A recording whose last `cut` bytes are lost, as a recorder whose battery died leaves it.
  std::string CutShort(const std::string& name, int hour, size_t cut = 10) {
    std::vector<uint8_t> bytes = Build(hour, 0);
    bytes.resize(bytes.size() - cut);
    files_.AddFile(Path(name), bytes);
    return Path(name);
  }

  // The incomplete output of a failed merge: the start of a recording, then its FATAL ERROR line.
  std::string FailedOutput(const std::string& name) {
    const std::string trailer = FailedMergeTrailer("stopped by the user");
    std::vector<uint8_t> bytes = Build(1, 0);
    bytes.resize(100);
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    files_.AddFile(Path(name), bytes);
    return Path(name);
  }

  std::string Path(const std::string& name) const { return dir_.Path(name); }

  RecordingsPage& Recordings() { return model_.Recordings(); }
  RecordingsView View() const { return model_.RecordingsPageView(); }

  // Opens the window on `paths` and lets its work run.
  void Open(const std::vector<std::string>& paths) {
    Recordings().Open(paths);
    Run();
  }

  // Runs what the model asked since the last call, and what that led to; returns what was asked,
  // leaving out the reading of plans and where the focus goes (see all_, focus_).
  std::vector<std::string> Run() {
    std::vector<std::string> asked;
    for (std::vector<Request> requests = model_.TakeRequests(); !requests.empty();
         requests = model_.TakeRequests()) {
      for (Request& request : requests) {
        const std::string said = Perform(request);
        all_.push_back(said);
        if (!said.empty()) asked.push_back(said);
      }
    }
    return asked;
  }

  // The row texts of the check list.
  std::vector<std::string> CheckTexts() const {
    std::vector<std::string> texts;
    const RecordingsView view = View();
    for (const CheckRow& check : view.checks) texts.push_back(check.text);
    return texts;
  }

  std::vector<std::string> RowTexts() const {
    std::vector<std::string> texts;
    const RecordingsView view = View();
    for (const RecordingRow& row : view.recordings) texts.push_back(row.text);
    return texts;
  }

  // Feeds the model what a merge of its job says, as the window's thread hands it over: its
  // files started, lines, and its end with `report`.
  void EndMerge(bool merged, const MergeReport& report = {}) {
    Recordings().MergeEnded(merged, report);
  }

  // A failed run's report, as the engine fills it: `partial` holds its incomplete output.
  static MergeReport FailedReport(const std::string& error, const std::string& partial,
                                  bool endsWithError = true) {
    MergeReport report;
    report.error_text = error;
    report.partial_output = partial;
    report.partial_ends_with_error = endsWithError && !partial.empty();
    return report;
  }

  test_support::TempDir dir_;
  test_support::FakeFileSystem files_{&platform::DefaultFileSystem()};
  WindowModel model_{files_};

  // The window's script: answers to questions in order (none left: the question stays open),
  // and what the file dialogs give (none left: cancelled).
  std::deque<size_t> answers_;
  std::deque<std::vector<std::string>> chosen_files_;
  std::deque<std::optional<std::string>> chosen_outputs_;
  std::deque<std::optional<std::string>> chosen_folders_;
  // What happened.
  std::vector<std::string> all_;
  std::map<QuestionTopic, int> open_;  // questions asked and not answered
  std::map<int, Question> questions_;  // every question asked, by its number
  std::vector<std::string> told_;
  std::optional<Focusable> focus_;
  std::optional<MergeJob> job_;  // the merge asked for
  std::string output_title_;     // of the last output dialog
  bool closed_ = false;

 private:
  std::string Perform(Request& request) {
    if (auto* ask = std::get_if<request::Ask>(&request)) {
      questions_[ask->id] = ask->question;
      const std::string said = std::string("Ask ") + TopicName(ask->question.topic);
      if (answers_.empty()) {
        open_[ask->question.topic] = ask->id;
      } else {
        const size_t answer = answers_.front();
        answers_.pop_front();
        model_.Answer(ask->id, answer);
      }
      return said;
    }
    if (auto* withdraw = std::get_if<request::Withdraw>(&request)) {
      const QuestionTopic topic = questions_.at(withdraw->id).topic;
      open_.erase(topic);
      return std::string("Withdraw ") + TopicName(topic);
    }
    if (auto* choose = std::get_if<request::ChooseFiles>(&request)) {
      if (!chosen_files_.empty()) {
        Recordings().FilesChosen(chosen_files_.front());
        chosen_files_.pop_front();
      }
      return "ChooseFiles " + choose->folder;
    }
    if (auto* choose = std::get_if<request::ChooseOutput>(&request)) {
      std::optional<std::string> chosen;
      if (!chosen_outputs_.empty()) {
        chosen = chosen_outputs_.front();
        chosen_outputs_.pop_front();
      }
      output_title_ = choose->title;
      Recordings().OutputChosen(choose->purpose, chosen);
      return "ChooseOutput " + choose->start;
    }
    if (auto* choose = std::get_if<request::ChooseFolder>(&request)) {
      std::optional<std::string> chosen;
      if (!chosen_folders_.empty()) {
        chosen = chosen_folders_.front();
        chosen_folders_.pop_front();
      }
      model_.FolderChosen(chosen);
      return "ChooseFolder " + choose->folder;
    }
    if (auto* tell = std::get_if<request::Tell>(&request)) {
      told_.push_back(tell->text);
      return "Tell";
    }
    if (auto* start = std::get_if<request::StartMerge>(&request)) {
      job_ = start->job;
      return "StartMerge " + start->job.output;
    }
    if (std::holds_alternative<request::StopMerge>(request)) return "StopMerge";
    if (auto* read = std::get_if<request::ReadWholePlan>(&request)) {
      const StopRequest never;
      Recordings().WholePlanRead(read->generation, WholePlanOf(read->files, files_, never));
      return {};
    }
    if (std::holds_alternative<request::StopWholePlan>(request)) return {};
    if (auto* plan = std::get_if<request::PlanRepairs>(&request)) {
      std::vector<RepairPlan> plans;
      for (const std::string& file : plan->files) plans.push_back(PlanRepair(file, files_));
      Recordings().RepairsPlanned(plan->generation, std::move(plans));
      return {};
    }
    if (auto* repair = std::get_if<request::StartRepair>(&request)) {
      // Left running unless the test ends it (RepairEnded).
      return "StartRepair " + repair->output;
    }
    if (std::holds_alternative<request::StopRepair>(request)) return "StopRepair";
    if (auto* remove = std::get_if<request::DeleteFile>(&request)) {
      Recordings().FileDeleted(remove->path, files_.RemoveFile(remove->path));
      return "DeleteFile " + remove->path;
    }
    if (auto* open = std::get_if<request::OpenFolder>(&request))
      return "OpenFolder " + open->folder;
    if (auto* scan = std::get_if<request::ScanFolder>(&request)) {
      BatchRunOptions options;
      options.file_system = &files_;
      model_.Folder().Scanned(PrepareBatch({scan->folder}, BatchOptions{}, options));
      return "ScanFolder " + scan->folder;
    }
    if (auto* merge = std::get_if<request::MergeGroups>(&request)) {
      batch_ = merge->batch;
      return "MergeGroups " + std::to_string(merge->batch.groups.size());
    }
    if (std::holds_alternative<request::StopGroups>(request)) return "StopGroups";
    if (auto* focus = std::get_if<request::Focus>(&request)) {
      focus_ = focus->control;
      return {};
    }
    if (std::holds_alternative<request::Close>(request)) {
      closed_ = true;
      return "Close";
    }
    return "?";
  }

 protected:
  std::optional<Batch> batch_;  // the groups asked to be merged
};

}  // namespace model_test
