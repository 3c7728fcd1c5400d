#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "batch/batch.h"
#include "platform/file_system.h"
#include "recording/channel_selection.h"

// What the window model asks of the window that draws it: questions, dialogs, work on threads of
// its own, file operations. The window runs each and feeds what came of it back as an event; the
// model never waits for any of them.

// What a question is about: its answer is taken by what asked it.
enum class QuestionTopic {
  kStopMerge,
  kStopMergeAndClose,
  kStopRepairAndClose,
  kMixedSubjects,
  kOverlap,
  kNewerRelease,
  kRepair,
  kRepairedCopyExists,
  kDeleteEarlierOutput,
  kDeletePartialAndClose,
  kStopGroups,
  kStopGroupsAndClose,
};

struct Question {
  QuestionTopic topic;
  std::string text;
  std::vector<std::string> answers;  // the buttons, left to right; "&" before a mnemonic
  size_t default_answer = 0;         // what Enter gives
  size_t escape_answer = 0;          // what Escape, or closing the box, gives
  bool warning = false;              // marked as a warning rather than a question
};

// The answers of the usual questions, by their place in Question::answers.
inline constexpr size_t kNo = 0, kYes = 1;                    // YesNo: No, the default
inline constexpr size_t kAbort = 0, kRetry = 1, kIgnore = 2;  // the newer-release question
inline constexpr size_t kDeleteIt = 0, kKeepIt = 1, kCancel = 2;
// An answer that never came: the window closed the question, or the model withdrew it.
inline constexpr size_t kWithdrawn = SIZE_MAX;

// The controls a request can give the focus to.
enum class Focusable {
  kRecordings,
  kOutputName,
  kStopMerge,
  kCloseWindow,
  kDeleteIncomplete,
  kGroupTable
};

// One merge as the window hands it to its thread: copies, so that the worker shares nothing.
struct MergeJob {
  std::string output;
  std::vector<std::string> files;  // merge order
  ChannelSelection selection;
  // What the window showed, in merge order: a file changed since fails the run.
  std::vector<platform::FileIdentity> loaded;
  std::vector<uint64_t> sizes;  // bytes of each file, for one progress bar over all
};

// What the window is to choose an output name for.
enum class OutputPurpose { kMerge, kRepair };

namespace request {
struct Ask {
  int id;
  Question question;
};
struct Withdraw {
  int id;  // the question whose subject has ended: close it unanswered
};
struct ChooseFiles {
  std::string title;
  std::string folder;  // where the dialog opens; empty: where recordings were last chosen
};
struct ChooseOutput {
  OutputPurpose purpose;
  std::string title;
  std::string start;  // the name it starts with
};
struct ChooseFolder {
  std::string folder;  // where the dialog opens; empty: where recordings were last chosen
};
struct Tell {
  std::string text;
  bool warning = false;
};
struct StartMerge {
  MergeJob job;
};
struct StopMerge {};
// Reads the plan of `files` whole (WholePlanOf) and hands it back with its generation.
struct ReadWholePlan {
  uint64_t generation;
  std::vector<std::string> files;
};
struct StopWholePlan {};
// Plans the repair of each file (PlanRepair) and hands the plans back, in order.
struct PlanRepairs {
  uint64_t generation;
  std::vector<std::string> files;
};
struct StartRepair {
  std::string path;
  std::string output;
};
struct StopRepair {};
struct DeleteFile {
  std::string path;
};
// The folder in the desktop's file manager.
struct OpenFolder {
  std::string folder;
};
// The groups of the folder's recordings (PrepareBatch), handed back when found.
struct ScanFolder {
  std::string folder;
};
// Merges the groups of `batch` (RunBatch), reporting each as it goes.
struct MergeGroups {
  Batch batch;
};
struct StopGroups {};
struct Focus {
  Focusable control;
};
struct Close {};
}  // namespace request

using Request =
    std::variant<request::Ask, request::Withdraw, request::ChooseFiles, request::ChooseOutput,
                 request::ChooseFolder, request::Tell, request::StartMerge, request::StopMerge,
                 request::ReadWholePlan, request::StopWholePlan, request::PlanRepairs,
                 request::StartRepair, request::StopRepair, request::DeleteFile,
                 request::OpenFolder, request::ScanFolder, request::MergeGroups,
                 request::StopGroups, request::Focus, request::Close>;

// The requests a model has made and the window has not taken yet, in the order made, and the
// numbers of the questions asked.
class RequestQueue {
 public:
  void Add(Request request) { requests_.push_back(std::move(request)); }
  // Asks `question`; its number comes back with the answer.
  int Ask(Question question) {
    const int id = ++last_question_;
    Add(request::Ask{id, std::move(question)});
    return id;
  }
  // What was asked since the last call, oldest first.
  std::vector<Request> Take() { return std::exchange(requests_, {}); }
  bool Empty() const { return requests_.empty(); }

 private:
  std::vector<Request> requests_;
  int last_question_ = 0;
};

// A question whose answers are No (the default, and Escape) and Yes.
inline Question YesNoQuestion(QuestionTopic topic, std::string text) {
  return {topic, std::move(text), {"&No", "&Yes"}, kNo, kNo, false};
}
