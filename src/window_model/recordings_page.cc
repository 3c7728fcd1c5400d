/*
 * Keeps the state of a window that merges recordings and turns it into a RecordingsView. The state
 * covers the chosen files (loaded recordings first, then files that failed to load), the output
 * name, the merge stage, the log and the open questions. Button presses and dialog results arrive
 * as method calls. Work that needs the disk, a dialog or another thread is posted to RequestQueue,
 * and its results come back through WholePlanRead, RepairsPlanned, RepairEnded, the Merge* calls
 * and FileDeleted. Each Load bumps generation_, so that a late result for an earlier list is
 * dropped. Decide re-reads the files each time the view, a check or the Merge button needs to know
 * what blocks a merge.
 */
#include "window_model/recordings_page.h"

#include <algorithm>
#include <utility>

#include "check/failed_merge_output.h"
#include "merge/default_output_path.h"
#include "merge/failed_run_report.h"
#include "merge/merge_setup.h"
#include "merge/output_name.h"
#include "recording/loaded_recording.h"
#include "recording/recording_details.h"
#include "recording/time_stamp.h"
#include "window_model/window_files.h"
#include "window_model/window_texts.h"

namespace {

// The window's own checks, beside the plan's kinds.
constexpr char kMergeWouldFail[] = "merge-would-fail";
// Two rows carry this kind: a blocking one for the output's own name and a warning for the default
// name.
constexpr char kFailedEarlier[] = "failed-earlier";

// Returns the folder part of a path. For example, "/a/b.kor" gives "/a", "/x" gives "/" and a bare
// "x" gives "." so that callers always get a folder to name.
std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A list box's order: without regard to case (of Latin-1 letters), equal names as given.
std::string Folded(const std::string& latin1) {
  std::string folded = latin1;
  for (char& byte : folded) {
    const auto code = static_cast<unsigned char>(byte);
    // Adds 0x20 to A–Z and to the Latin-1 capitals 0xC0–0xDE, which gives their small forms. The
    // one code in that range that is not a letter is left alone. Bytes above 0x7F that are not
    // capitals, such as UTF-8 continuation bytes, pass through unchanged.
    if ((code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7))
      byte = char(code + 0x20);
  }
  return folded;
}

// Splits text at '\n' and drops every '\r'. For example, "a\r\nb\n" gives "a", "b" and a last
// empty line, and an empty text gives one empty line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      // std::exchange hands over the finished line and leaves line empty for the next one.
      lines.push_back(std::exchange(line, {}));
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

// Takes its arguments as text, then enabled, then shown, while ButtonView is built as {shown,
// enabled, text}. A button is therefore shown by default, and a call that hides it must also pass
// enabled.
ButtonView Button(std::string text, bool enabled = true, bool shown = true) {
  return {shown, enabled, std::move(text)};
}

Question DeleteOrKeepQuestion(QuestionTopic topic, std::string text) {
  // The answer indices follow the button order, and the named constants kDeleteIt and kCancel are
  // the default and cancel answers that Answer compares against.
  return {topic, std::move(text), {"&Delete it", "&Keep it", "Cancel"}, kDeleteIt, kCancel, true};
}

}  // namespace

// What stands in the way of a merge, decided from the files as they are now.
struct RecordingsPage::Verdict {
  std::string output;  // where the merge would write
  // The result of checking the output name against the listed files. Usable() on it decides the
  // space check and readiness.
  OutputVerdict name;
  bool failed_earlier = false;     // the output's name holds a failed merge's partial output
  std::string earlier_default;     // the default name, when it holds one and is not the output
  std::string failing;             // the input the merge would fail on, per the whole plan
  std::optional<PlanCheck> space;  // too little room for the merged recording
  // True only when nothing above blocks, there are no load failures, enough recordings are listed
  // and no repair runs. This value enables the Merge button.
  bool ready = false;
};

RecordingsPage::RecordingsPage(platform::FileSystem& files, RequestQueue& requests)
    : files_(files), requests_(requests) {}

RecordingsPage::~RecordingsPage() = default;

// Only loaded recordings, in list order. Their index is their row index, and it is also their
// index in sizes_ and in a merge job.
std::vector<std::string> RecordingsPage::Files() const {
  std::vector<std::string> files;
  for (const auto& recording : recordings_) files.push_back(recording->FilePath());
  return files;
}

// Loaded paths first, then failed paths, which is the row order of Rows. A row index from
// RowSelected therefore indexes this vector directly.
std::vector<std::string> RecordingsPage::ChosenFiles() const {
  std::vector<std::string> files = Files();
  for (const LoadFailure& failure : failures_) files.push_back(failure.path);
  return files;
}

// Starts a fresh list, for example Open({}) from NewMerge. Any finished run is left first, and the
// output name is cleared and unmarked so that Load proposes a new one. The selection is reset only
// after Load, because Load leaves selected_ as it was.
void RecordingsPage::Open(const std::vector<std::string>& paths) {
  std::vector<std::string> chosen;
  // Each path is made absolute before AddDistinctFile adds it to the list.
  for (const std::string& path : paths) AddDistinctFile(chosen, AbsoluteFile(path), files_);
  if (stage_ != MergeStage::kChoosing) LeaveFinished();
  output_.clear();
  output_proposed_ = false;
  Load(std::move(chosen));
  selected_ = -1;
}

void RecordingsPage::Load(std::vector<std::string> chosen) {
  // The first plan is built from what loading read. whole_plan_ stays false until a full read for
  // this generation arrives, and until then Decide ignores plan_'s verdict and output size.
  MergeSetup setup = SetUpLoaded(LoadRecordingSet(chosen, MergeOrder::kByStartTime, files_));
  MergeRequest request;
  request.files = setup.files;
  plan_ = DescribeMerge(setup, request, files_);
  whole_plan_ = false;
  recordings_ = std::move(setup.set.recordings);
  failures_ = std::move(setup.set.failures);
  selection_ = std::move(setup.set.selection);
  // Repair plans are keyed by failed path. They are cleared here and refilled only by
  // RepairsPlanned for this same generation.
  repair_plans_.clear();
  // Every request below carries this number. WholePlanRead and RepairsPlanned drop any answer
  // whose number no longer matches, so a slow read for a list that has since changed never lands.
  ++generation_;
  // Propose leaves a name the person typed or chose alone. Only a proposed name or an empty one is
  // replaced by a free name beside the first recording.
  if (!recordings_.empty()) Propose(FreeOutputPath(recordings_.front()->FilePath(), files_));
  // Drops, damage and the merge's own verdict need every byte: read off the window's thread.
  if (recordings_.size() >= kMinimumRecordings) {
    requests_.Add(request::ReadWholePlan{generation_, Files()});
  } else {
    // With too few recordings, any full read still running is stopped rather than left to report
    // on a list that cannot merge.
    requests_.Add(request::StopWholePlan{});
  }
  if (!failures_.empty()) {
    std::vector<std::string> failed;
    // The paths go in failures_ order. RepairsPlanned relies on getting its plans back in this
    // same order.
    for (const LoadFailure& failure : failures_) failed.push_back(failure.path);
    requests_.Add(request::PlanRepairs{generation_, std::move(failed)});
  }
}

void RecordingsPage::Propose(const std::string& output) {
  // The person's own name stays.
  if (!output_.empty() && !output_proposed_) return;
  output_ = output;
  output_proposed_ = true;
}

std::string RecordingsPage::OutputPath() const {
  // When output_ is empty, the first recording's path is passed along. An empty list passes an
  // empty string.
  return ResolveOutputPath(output_,
                           recordings_.empty() ? std::string() : recordings_.front()->FilePath());
}

void RecordingsPage::AddPressed() {
  if (stage_ != MergeStage::kChoosing) return;
  // Where the listed recordings are: more of the same subject are most likely there.
  const std::vector<std::string> chosen = ChosenFiles();
  requests_.Add(
      request::ChooseFiles{"KorMerge - Select file(s) to add",
                           chosen.empty() ? std::string() : FolderOfPath(chosen.front())});
}

void RecordingsPage::FilesChosen(const std::vector<std::string>& paths) {
  // An empty result, as from a cancelled dialog or a drop where everything was refused, changes
  // nothing.
  if (stage_ != MergeStage::kChoosing || paths.empty()) return;
  std::vector<std::string> chosen = ChosenFiles();
  // New paths are added after those already chosen. Load then orders the loaded recordings again
  // by start time.
  for (const std::string& path : paths) AddDistinctFile(chosen, AbsoluteFile(path), files_);
  Load(std::move(chosen));
}

void RecordingsPage::FilesDropped(const std::vector<std::string>& paths) {
  if (stage_ != MergeStage::kChoosing) return;
  // A single dropped folder goes to show_folder_ when it is set. Without it, the folder falls
  // through and is refused with the others.
  if (paths.size() == 1 && files_.IsFolder(paths.front()) && show_folder_) {
    return show_folder_(paths.front());
  }
  std::vector<std::string> taken;
  std::vector<std::string> refused;
  for (const std::string& path : paths) {
    if (files_.IsFolder(path)) {
      refused.push_back(path + " is a folder: drop it alone to merge the recordings in it.");
      continue;
    }
    // A recording, whole or not, is listed; a file whose header is no recording's is not.
    LoadedRecording recording(files_);
    // A file that fails to load but still yields a header is taken, so it shows as a failed row
    // that a repair may offer to fix.
    if (recording.Load(path) || recording.Header() != nullptr) {
      taken.push_back(path);
    } else {
      refused.push_back(recording.ErrorText());
    }
  }
  // The files that were taken are added before refusals are told, so the list already shows them
  // when the message appears.
  FilesChosen(taken);
  if (!refused.empty()) requests_.Add(request::Tell{DropRefusedText(refused), true});
}

void RecordingsPage::RowSelected(int row) {
  // Rows count loaded recordings and failed files together. Any index outside 0..rows-1, including
  // -1, clears the selection.
  const int rows = int(recordings_.size() + failures_.size());
  selected_ = row >= 0 && row < rows ? row : -1;
}

void RecordingsPage::RemovePressed() {
  if (stage_ != MergeStage::kChoosing || selected_ < 0) return;
  std::vector<std::string> chosen = ChosenFiles();
  // Guards against a selected_ left beyond the list, for example after a Load that shortened it.
  if (size_t(selected_) >= chosen.size()) return;
  chosen.erase(chosen.begin() + selected_);
  Load(std::move(chosen));
  // The selection stays in the list, on the row that took the removed one's place.
  const int rows = int(recordings_.size() + failures_.size());
  // For example, with three rows and row 2 removed, two rows remain and the selection moves to row
  // 1. If the list is now empty, nothing is selected.
  selected_ = rows == 0 ? -1 : std::min(selected_, rows - 1);
  requests_.Add(request::Focus{Focusable::kRecordings});
}

const RepairPlan* RecordingsPage::RepairableAt(int row) const {
  // Rows below recordings_.size() are loaded recordings, and so is -1, because any negative int is
  // less than a size held as int. Neither has a repair plan.
  if (row < int(recordings_.size())) return nullptr;
  const size_t failure = size_t(row) - recordings_.size();
  if (failure >= failures_.size()) return nullptr;
  const auto plan = repair_plans_.find(failures_[failure].path);
  // A failed file counts only if RepairsPlanned has sent a plan for it and that plan is
  // Repairable.
  return plan != repair_plans_.end() && plan->second.Repairable() ? &plan->second : nullptr;
}

size_t RecordingsPage::CutShortCount() const {
  // Counts repairable plans among the failed files of the current list, since Load clears the map.
  return size_t(std::count_if(repair_plans_.begin(), repair_plans_.end(),
                              [](const auto& plan) { return plan.second.Repairable(); }));
}

void RecordingsPage::RepairPressed() {
  AskToRepair(selected_);
}

void RecordingsPage::RowActivated(int row) {
  AskToRepair(row);
}

void RecordingsPage::AskToRepair(int row) {
  const RepairPlan* plan = RepairableAt(row);
  // RepairableAt returning non-null proves the row is a failed-file row, which makes the .at()
  // below safe to index.
  if (plan == nullptr || IsRepairing() || stage_ != MergeStage::kChoosing) return;
  repair_path_ = failures_.at(size_t(row) - recordings_.size()).path;
  repair_output_ = RepairedCopyPath(repair_path_);
  bool usage = false;
  // An empty problem text means the default copy name can be written, so the person is asked once
  // before the repair starts.
  if (OutputNameProblem(repair_path_, repair_output_, files_, usage).empty()) {
    AskOnce(
        YesNoQuestion(QuestionTopic::kRepair, RepairQuestion(repair_path_, repair_output_, *plan)));
    return;
  }
  if (IsRepairedCopyOf(repair_output_, repair_path_, *plan, files_)) {
    // The copy under the default name already matches this repair. Answer treats index 0 (Use it)
    // as load it, index 1 as choose another name, and 2 as Cancel, which is also the escape answer
    // here.
    AskOnce({QuestionTopic::kRepairedCopyExists,
             RepairedCopyExistsQuestion(repair_path_, repair_output_),
             {"&Use it", "&Write another copy...", "Cancel"},
             0,
             2,
             false});
    return;
  }
  // Taken, or the folder takes no new file: the person says where, from a name that is free.
  requests_.Add(
      request::ChooseOutput{OutputPurpose::kRepair,
                            RepairNameTakenTitle(repair_output_, files_.PathExists(repair_output_)),
                            FreeRepairedPath(repair_path_, files_)});
}

void RecordingsPage::StartRepair(const std::string& path, const std::string& output) {
  // repairing_ keeps the path while the repair runs. RepairEnded clears it, and so does a yes to
  // the stop-and-close question.
  repairing_ = path;
  AddLogLine(RepairingStatusText(path));
  requests_.Add(request::StartRepair{path, output});
}

void RecordingsPage::RepairEnded(const std::string& path, const std::string& output,
                                 const RepairResult& result) {
  // A close that waits on the repair's question has nothing left to ask once the repair has ended.
  Withdraw(QuestionTopic::kStopRepairAndClose);
  repairing_.clear();
  if (!result.written) {
    const std::string text = RepairFailedText(path, output, result);
    AddLogLine(text);
    requests_.Add(request::Tell{text, true});
    return;
  }
  const std::vector<std::string> lines = RepairedLines(path, output, result);
  std::string told;
  for (const std::string& line : lines) {
    AddLogLine(line);
    // Lines are logged one by one and told as one message with a blank line between them. For
    // example, "A" and "B" become "A\n\nB".
    told += (told.empty() ? "" : "\n\n") + line;
  }
  TakeRepairedCopy(path, output);
  requests_.Add(request::Tell{told, false});
}

// The repaired copy takes the failed file's place, loaded as any chosen file; unless the file was
// removed meanwhile, or a merge has begun.
void RecordingsPage::TakeRepairedCopy(const std::string& path, const std::string& copy) {
  std::vector<std::string> chosen = ChosenFiles();
  // The search starts past the loaded recordings, so only a failed entry can match. If the path
  // was removed meanwhile, the list is left as it is.
  const auto failed = std::find(chosen.begin() + long(recordings_.size()), chosen.end(), path);
  if (stage_ != MergeStage::kChoosing || failed == chosen.end()) return;
  *failed = copy;
  Load(std::move(chosen));
  const std::vector<std::string> files = Files();
  // The copy is found again by path because sorting may have moved it. If it failed to load too,
  // the selection stays where it was.
  const auto listed = std::find(files.begin(), files.end(), copy);
  if (listed != files.end()) selected_ = int(listed - files.begin());
  requests_.Add(request::Focus{Focusable::kRecordings});
}

void RecordingsPage::OutputTyped(const std::string& name) {
  // Repeating the same text does not mark a proposed name as the person's own.
  if (stage_ != MergeStage::kChoosing || name == output_) return;
  output_ = name;
  // The typed name is now the person's own, so later proposals and a deleted earlier output no
  // longer replace it.
  output_proposed_ = false;
}

void RecordingsPage::BrowsePressed() {
  if (stage_ != MergeStage::kChoosing) return;
  requests_.Add(
      request::ChooseOutput{OutputPurpose::kMerge, "KorMerge - Select output file", output_});
}

void RecordingsPage::OutputChosen(OutputPurpose purpose, const std::optional<std::string>& path) {
  // A missing path means the dialog gave no file, and nothing changes.
  if (!path || stage_ != MergeStage::kChoosing) return;
  if (purpose == OutputPurpose::kMerge) {
    output_ = *path;
    output_proposed_ = false;
    return;
  }
  // A name picked for a repair starts it at once. The pick stands in for the yes that the question
  // would have given.
  if (!repair_path_.empty() && !IsRepairing()) StartRepair(repair_path_, *path);
}

RecordingsPage::Verdict RecordingsPage::Decide() const {
  Verdict verdict;
  verdict.output = OutputPath();
  // The name is checked against the loaded files and the file system as they are at this moment.
  verdict.name = CheckOutputName(verdict.output, Files(), files_);
  verdict.failed_earlier = verdict.name.problem == OutputProblem::kExists &&
                           FailedMergeOutputError(verdict.output, files_);
  if (!recordings_.empty()) {
    const std::string first = DefaultOutputPath(recordings_.front()->FilePath());
    // The default name beside the first recording is checked only when it is not the output
    // itself, so the same file never yields two rows.
    if (first != verdict.output && FailedMergeOutputError(first, files_))
      verdict.earlier_default = first;
  }
  if (whole_plan_ && !plan_.would_succeed) {
    const std::vector<std::string> files = Files();
    // The failing file named by the full read counts only if it is still listed. A file removed
    // since then no longer blocks.
    if (std::find(files.begin(), files.end(), plan_.error_file) != files.end())
      verdict.failing = plan_.error_file;
  }
  if (whole_plan_ && verdict.name.Usable())
    verdict.space = SpaceCheck(verdict.output, plan_.output_size, files_);
  verdict.ready = failures_.empty() && recordings_.size() >= kMinimumRecordings &&
                  verdict.name.Usable() && !IsRepairing() && verdict.failing.empty() &&
                  !verdict.space;
  return verdict;
}

std::vector<CheckRow> RecordingsPage::Checks(const Verdict& verdict) const {
  std::vector<CheckRow> rows;
  // What stands in the way first: each says what can be done about it.
  if (!verdict.failing.empty()) {
    rows.push_back({kMergeWouldFail,
                    WindowWeight::kBlocks,
                    FailingCheckText(verdict.failing, plan_.error_reason, false),
                    {verdict.failing},
                    CheckOffer::kSelectRecording});
  }
  if (verdict.space) {
    // When the free space cannot be read, 0 is shown.
    const std::optional<uint64_t> free = files_.FreeBytes(FolderOfPath(verdict.output));
    rows.push_back(
        {check_kind::kTooLittleSpace,
         WindowWeight::kBlocks,
         SpaceCheckText(FolderOfPath(verdict.output), free.value_or(0), plan_.output_size),
         {verdict.output},
         CheckOffer::kChooseOutput});
  }
  if (verdict.failed_earlier) {
    rows.push_back({kFailedEarlier,
                    WindowWeight::kBlocks,
                    FailedEarlierCheckText(verdict.output, true),
                    {verdict.output},
                    CheckOffer::kDeleteEarlierOutput});
  }
  if (!verdict.earlier_default.empty()) {
    rows.push_back({kFailedEarlier,
                    WindowWeight::kWarning,
                    FailedEarlierCheckText(verdict.earlier_default, false),
                    {verdict.earlier_default},
                    CheckOffer::kDeleteEarlierOutput});
  }
  for (const PlanCheck& check : plan_.checks) {
    // The room is that of the output the window names, told above.
    if (check.kind == check_kind::kTooLittleSpace) continue;
    // Plan checks take their weight from ConsequenceOf. They offer no action, so activating them
    // does nothing.
    rows.push_back({check.kind, ConsequenceOf(check.kind).window, CheckText(check), check.files,
                    CheckOffer::kNone});
  }
  for (const PlannedFile& file : plan_.files) {
    // Each dropped stretch of each file gets its own note row.
    for (const PlannedDrop& drop : file.dropped)
      rows.push_back({"dropped", WindowWeight::kNote, DropText(file.path, drop), {file.path}});
  }
  return rows;
}

std::string RecordingsPage::StatusText(const Verdict& verdict) const {
  // The first matching case wins. A running repair, then cut-short or unloaded files, then too few
  // recordings, then the full read's failure, the leftover output, the name and the room. Only
  // when none applies does it say where the output goes.
  const size_t cutShort = CutShortCount();
  if (IsRepairing()) return RepairingStatusText(repairing_);
  if (cutShort > 0) return CutShortStatusText(failures_.size(), cutShort);
  if (!failures_.empty()) return NotLoadedStatusText(failures_.size());
  if (recordings_.size() < kMinimumRecordings) return TooFewRecordingsText();
  if (!verdict.failing.empty()) return FailingStatusText(verdict.failing, false);
  if (verdict.failed_earlier) return FailedEarlierStatusText();
  if (!verdict.name.Usable()) return OutputStatusText(verdict.name);
  if (verdict.space) return SpaceStatusText(FolderOfPath(verdict.output));
  return OutputPlaceText(output_, verdict.output);
}

bool RecordingsPage::FailingAt(int row) const {
  // Only a loaded recording's row can be the failing one, and only once the full read has found
  // that the merge would fail.
  return whole_plan_ && !plan_.would_succeed && row >= 0 && size_t(row) < recordings_.size() &&
         recordings_[size_t(row)]->FilePath() == plan_.error_file;
}

std::vector<RecordingRow> RecordingsPage::Rows() const {
  std::vector<RecordingRow> rows;
  for (size_t i = 0; i < recordings_.size(); ++i) {
    const LoadedRecording& recording = *recordings_[i];
    RecordingRow row{recording.FilePath(),
                     RowMark::kRecording,
                     recording.FilePath(),
                     recording.FilePath(),
                     TimeStampToSeconds(recording.Header()->startTime()),
                     TimeStampToSeconds(recording.Summary()->stopTime())};
    if (FailingAt(int(i))) {
      row.mark = RowMark::kDamaged;
      row.text = FailingRowText(row.path, plan_.error_reason);
      row.tip = row.path + "\n\n" + FailingDetailsText(plan_.error_reason, false);
    }
    rows.push_back(std::move(row));
  }
  for (size_t i = 0; i < failures_.size(); ++i) {
    const LoadFailure& failure = failures_[i];
    const RepairPlan* repair = RepairableAt(int(recordings_.size() + i));
    // A failed file with a repair plan is marked cut short. Any other failed file is marked not
    // loaded and shows its load error text.
    RecordingRow row{failure.path, repair ? RowMark::kCutShort : RowMark::kNotLoaded,
                     repair ? CutShortRowText(failure.path)
                            : "NOT LOADED: " + failure.path + " (" + failure.error_text + ")",
                     failure.path + "\n\nNot loaded: " + failure.error_text};
    if (repair) row.tip += "\n\n" + CutShortExplanation(*repair, RepairedCopyPath(failure.path));
    // Every failed row blocks, because Decide demands that failures_ be empty.
    row.tip += "\n\nIt blocks the merge until it is removed (Remove or Delete).";
    rows.push_back(std::move(row));
  }
  return rows;
}

void RecordingsPage::Details(RecordingsView& view) const {
  // Without a selection, the panel sums up the load failures across the list.
  if (selected_ < 0) {
    view.details = LoadFailureText(failures_, recordings_.size());
    return;
  }
  const auto row = size_t(selected_);
  if (row >= recordings_.size()) {
    const LoadFailure& failure = failures_.at(row - recordings_.size());
    const RepairPlan* repair = RepairableAt(selected_);
    view.details = NotLoadedDetailsText(
        failure, repair ? CutShortExplanation(*repair, RepairedCopyPath(failure.path)) : "");
    return;
  }
  const LoadedRecording& recording = *recordings_[row];
  // RecordingDetailsText is given a copy, so selection_ itself is not handed to it.
  ChannelSelection selection = selection_;
  view.details = RecordingDetailsText(recording, selection, "\n", RecordingText);
  // Why a channel is not merged, on its line: the channel lines follow the heading lines.
  view.detail_tips.assign(kDetailsHeadingLines, std::string());
  for (size_t i = 0; i < recording.ChannelCount(); ++i)
    // The reasons name files: their bytes stay as they are.
    view.detail_tips.push_back(ChannelReason(plan_, recording.Channel(i).name()));
  // The reason is added after the tips, so it gets no tip of its own.
  if (FailingAt(selected_)) view.details += "\n" + FailingDetailsText(plan_.error_reason, false);
}

RecordingsView RecordingsPage::View() const {
  RecordingsView view;
  view.stage = stage_;
  const bool choosing = stage_ == MergeStage::kChoosing;
  view.recordings = Rows();
  view.selected = selected_;
  view.recordings_enabled = choosing;
  view.choosing_shown = choosing;
  view.log_shown = !choosing;
  // A null plan tells the view that nothing is listed, loaded or failed.
  view.plan = recordings_.empty() && failures_.empty() ? nullptr : &plan_;
  view.output = output_;
  view.output_enabled = choosing;

  std::vector<std::pair<std::string, bool>> channels(selection_.begin(), selection_.end());
  // stable_sort keeps names that differ only in case in the order selection_ gives them. For
  // example, "b", "A", "a" become "A", "a", "b".
  std::stable_sort(channels.begin(), channels.end(),
                   [](const auto& a, const auto& b) { return Folded(a.first) < Folded(b.first); });
  for (const auto& [name, merged] : channels) {
    // The reason names files: their bytes stay as they are.
    const std::string reason = ChannelReason(plan_, name);
    std::string text = RecordingText(name);
    if (!merged) text += " \u2014 not merged";
    if (!merged && !reason.empty()) text += ": " + reason;
    view.channels.push_back({RecordingText(name), merged, text});
  }

  // Outside choosing, an empty Verdict keeps ready false, so Merge stays disabled and the
  // failed-earlier flags stay off.
  const Verdict verdict = choosing ? Decide() : Verdict{};
  const bool repairable = choosing && !IsRepairing() && RepairableAt(selected_) != nullptr;
  const bool offersRepair = choosing && (IsRepairing() || CutShortCount() > 0);
  const bool failedEarlier = verdict.failed_earlier || !verdict.earlier_default.empty();
  // After a failed run, a partial output that is neither deleted nor kept turns the delete and
  // keep buttons into the answer to that question.
  const bool undecided = !undecided_partial_.empty() && stage_ == MergeStage::kFailed;
  view.add = Button("&Add...", choosing);
  view.remove = Button("&Remove", choosing && selected_ >= 0);
  view.repair = Button("Re&pair a copy...", repairable, offersRepair);
  view.folder = Button("Merge a &folder...", choosing);
  view.back_to_folder = Button("Back to the fo&lder", stage_ != MergeStage::kMerging, false);
  view.browse = Button("...", choosing);
  view.merge = Button("&Merge", verdict.ready);
  // Stop is shown only while merging and is greyed out once a stop has been agreed.
  view.stop = Button("&Stop", !stop_asked_, stage_ == MergeStage::kMerging);
  view.close =
      Button(stage_ == MergeStage::kMerged ? "&Finish" : "&Close", stage_ != MergeStage::kMerging);
  // One button serves two stages. After a failed run it deletes the partial output at once. While
  // choosing, it appears only when a failed earlier output was found, and it asks first.
  view.delete_partial = Button(undecided ? "&Delete it" : "&Delete incomplete output...", true,
                               undecided || (choosing && failedEarlier));
  view.keep_partial = Button("&Keep it", true, undecided);
  view.try_again = Button("&Try again", true, stage_ == MergeStage::kFailed);
  view.new_merge = Button("&New merge", true, stage_ == MergeStage::kMerged);
  view.open_folder = Button("Open fold&er", true, stage_ == MergeStage::kMerged);

  if (choosing) {
    view.checks = Checks(verdict);
    view.status = StatusText(verdict);
    view.output_tip = verdict.output;
    Details(view);
  } else {
    view.progress_shown = stage_ == MergeStage::kMerging;
    view.progress = progress_;
    view.progress_file = progress_file_;
    // While merging, the status follows the engine's lines. Afterwards it holds the fixed end
    // text, and its tip repeats it in full.
    view.status = stage_ == MergeStage::kMerging ? merge_status_ : after_status_;
    if (stage_ != MergeStage::kMerging) view.status_tip = view.status;
  }
  return view;
}

void RecordingsPage::CheckActivated(int row) {
  if (stage_ != MergeStage::kChoosing) return;
  // The rows are rebuilt from the files as they are now, so a row index refers to the same list
  // that View would show at this moment.
  const std::vector<CheckRow> checks = Checks(Decide());
  if (row < 0 || size_t(row) >= checks.size()) return;
  const CheckRow& check = checks[size_t(row)];
  switch (check.offer) {
    case CheckOffer::kSelectRecording: {
      const std::vector<std::string> files = Files();
      // A failing row always carries one file, the failing recording. If it has been removed
      // since, only the focus moves.
      const auto found = std::find(files.begin(), files.end(), check.files.front());
      if (found != files.end()) selected_ = int(found - files.begin());
      requests_.Add(request::Focus{Focusable::kRecordings});
      break;
    }
    case CheckOffer::kChooseOutput:
      BrowsePressed();
      break;
    case CheckOffer::kDeleteEarlierOutput:
      AskToDeleteEarlierOutput();
      break;
    case CheckOffer::kNone:
      break;
  }
}

void RecordingsPage::MergePressed() {
  if (stage_ != MergeStage::kChoosing) return;
  // The name may have been taken, or its folder removed, since the window last looked.
  if (!Decide().ready) return;
  AskBeforeMerging(false);
}

void RecordingsPage::AskBeforeMerging(bool subjectsAnswered) {
  std::vector<std::string> asked;
  // Only checks weighted kAsk are put to the person. A mixed-subjects check is asked alone and
  // first, and its yes calls back here with subjectsAnswered set. The rest are gathered into one
  // overlap question.
  for (const PlanCheck& check : plan_.checks) {
    if (ConsequenceOf(check.kind).window != WindowWeight::kAsk) continue;
    if (check.kind == check_kind::kMixedSubjects) {
      if (subjectsAnswered) continue;
      std::vector<const LoadedRecording*> loaded;
      for (const auto& recording : recordings_) loaded.push_back(recording.get());
      AskOnce(YesNoQuestion(QuestionTopic::kMixedSubjects, MixedSubjectsQuestion(loaded)));
      // Returning here drops the texts gathered so far. The second pass gathers them again after
      // the subjects are answered.
      return;
    }
    asked.push_back(CheckText(check));
  }
  if (!asked.empty()) {
    AskOnce(YesNoQuestion(QuestionTopic::kOverlap, OverlapQuestion(asked)));
    return;
  }
  StartMerge();
}

void RecordingsPage::StartMerge() {
  // The merge reads every byte itself, and says what the whole plan would have said.
  requests_.Add(request::StopWholePlan{});
  stage_ = MergeStage::kMerging;
  merge_output_ = OutputPath();
  stop_asked_ = false;
  close_when_ended_ = false;
  sizes_.clear();
  // File sizes are fixed now, in Files() order. MergeFileStarted and MergePosition weigh progress
  // by them.
  for (const auto& recording : recordings_) sizes_.push_back(recording->FileSize());
  before_ = 0;
  // SIZE_MAX means no file has started yet, so MergePosition shows the engine's percent as it is.
  current_ = SIZE_MAX;
  progress_ = 0;
  file_status_.clear();
  merge_status_.clear();
  progress_file_.clear();
  // What the plan found goes first, so that the log keeps it.
  for (const PlanCheck& check : plan_.checks) AddLogLine("WARNING: " + CheckText(check));
  for (const std::string& line : ChannelsLeftOutLines(plan_)) AddLogLine(line);
  MergeJob job{merge_output_, Files(), selection_, {}, sizes_};
  // The job lists the recordings' identities as they were loaded, in the same order as the files.
  for (const auto& recording : recordings_) job.loaded.push_back(recording->Identity());
  requests_.Add(request::StartMerge{std::move(job)});
  // The focus leaves the controls the merge disables for the one that still acts.
  requests_.Add(request::Focus{Focusable::kStopMerge});
}

void RecordingsPage::AddLogLine(const std::string& line) {
  // A message that spans several lines becomes several log lines, so each entry holds one line.
  for (std::string& part : LinesOf(line)) log_.push_back(std::move(part));
}

void RecordingsPage::MergeFileStarted(size_t index, const std::string& path) {
  before_ = 0;
  // before_ sums the sizes of the files ahead of index, and stops at the end of sizes_ if index
  // runs past it.
  for (size_t file = 0; file < index && file < sizes_.size(); ++file) before_ += sizes_[file];
  current_ = index;
  file_status_ = FileStatusText(index, sizes_.size(), path);
  merge_status_ = file_status_;
  progress_file_ = FileCountText(index, sizes_.size());
}

void RecordingsPage::MergeLine(LineKind kind, const std::string& text) {
  // The error that ends the run is told whole when it has ended.
  if (kind == LineKind::kError) {
    merge_status_ = text;
    return;
  }
  // The engine's own steps leave the file in the status line.
  if (file_status_.empty()) {
    merge_status_ = text;
  } else {
    // For example, with file status "File 2 of 3", a non-step line "x" gives "File 2 of 3 — x". A
    // step line leaves the status as it is.
    merge_status_ = kind == LineKind::kStep ? file_status_ : file_status_ + " \u2014 " + text;
  }
  AddLogLine(text);
}

void RecordingsPage::MergePosition(int percent) {
  uint64_t total = 0;
  for (const uint64_t size : sizes_) total += size;
  // The engine's percent is of the file being merged; the bar is of all of them.
  if (total == 0 || current_ >= sizes_.size()) {
    progress_ = percent;
    return;
  }
  // For example, with sizes 100 and 300, the second file at 50% gives done = 100 + 150 = 250 and a
  // progress of 250 × 100 / 400 = 62, using integer division.
  const uint64_t done = before_ + sizes_[current_] * uint64_t(std::clamp(percent, 0, 100)) / 100;
  progress_ = int(done * 100 / total);
}

void RecordingsPage::NewerReleaseAsked(const NewerReleaseQuestion& question) {
  // The answer is Abort until the person says otherwise. If MergeEnded withdraws the question
  // unanswered, Abort stands.
  newer_release_answer_ = platform::Answer::kAbort;
  // Abort is the default, so that Enter never silently chooses to go on.
  AskOnce({QuestionTopic::kNewerRelease,
           question.text,
           {"&Abort", "&Retry", "&Ignore"},
           kAbort,
           kAbort,
           true});
}

void RecordingsPage::MergeEnded(bool merged, const MergeReport& report) {
  // Questions about the run are answered by its end.
  Withdraw(QuestionTopic::kStopMerge);
  Withdraw(QuestionTopic::kStopMergeAndClose);
  Withdraw(QuestionTopic::kNewerRelease);
  // This stays true across runs until TakeMergedSinceAsked reads and clears it.
  merged_since_asked_ = merged_since_asked_ || merged;
  if (merged) {
    stage_ = MergeStage::kMerged;
    AddLogLine(MergedLogText(merge_output_));
    if (const std::string leftOut = LeftOutLine(plan_, report); !leftOut.empty())
      AddLogLine(leftOut);
    after_status_ = MergedStatusText(merge_output_);
    // Enter now presses Finish, which ends the window.
    requests_.Add(request::Focus{Focusable::kCloseWindow});
  } else {
    stage_ = MergeStage::kFailed;
    const FailedRunReport failed = DescribeFailedRun(report);
    // The error and reason from the failed run are logged here, each one only if it is not empty.
    for (const std::string& line : {failed.error, failed.reason}) {
      if (!line.empty()) AddLogLine(line);
    }
    undecided_partial_ = report.partial_output;
    // What the run left, so that only that file is ever deleted as its output.
    partial_identity_ =
        undecided_partial_.empty() ? std::nullopt : files_.IdentityOf(undecided_partial_);
    partial_text_ = Sentence(failed.output);
    if (!partial_text_.empty()) AddLogLine(partial_text_);
    // The log ends as a failed run's log always has; the status says what a person must know.
    AddLogLine("FAILED!");
    after_status_ = undecided_partial_.empty() ? NoOutputLeftText() : partial_text_;
    // Focus goes to the delete button when a partial output is left, and otherwise to Close.
    requests_.Add(request::Focus{undecided_partial_.empty() ? Focusable::kCloseWindow
                                                            : Focusable::kDeleteIncomplete});
  }
  // A close that waited for the stop goes on now. The flag is cleared, so it happens once.
  if (std::exchange(close_when_ended_, false) && continue_closing_) continue_closing_();
}

void RecordingsPage::StopPressed() {
  // Only one stop question is open at a time, whichever kind it is, and none is asked once a stop
  // has been agreed.
  if (stage_ != MergeStage::kMerging || stop_asked_ || open_.count(QuestionTopic::kStopMerge) ||
      open_.count(QuestionTopic::kStopMergeAndClose)) {
    return;
  }
  AskOnce(YesNoQuestion(QuestionTopic::kStopMerge, StopMergeQuestion(false)));
}

void RecordingsPage::DeletePartialPressed() {
  if (stage_ == MergeStage::kFailed && !undecided_partial_.empty()) {
    // The button is the answer: the status has said what the file is.
    DeletePartial();
    return;
  }
  if (stage_ == MergeStage::kChoosing) AskToDeleteEarlierOutput();
}

void RecordingsPage::DeletePartial() {
  // Another file under the name since is not the merge's to delete.
  const std::optional<platform::FileIdentity> now = files_.IdentityOf(undecided_partial_);
  // The delete is refused only when both identities are known and differ. A file that is gone, or
  // whose identity cannot be read, still gets a delete request, and FileDeleted reports the
  // outcome.
  if (now && partial_identity_ && *now != *partial_identity_) {
    // A waiting close is called off, so the window does not close over a file that was left in
    // place.
    close_after_delete_ = false;
    requests_.Add(request::Tell{ChangedPartialText(undecided_partial_), true});
    return;
  }
  requests_.Add(request::DeleteFile{undecided_partial_});
}

void RecordingsPage::AskToDeleteEarlierOutput() {
  const Verdict verdict = Decide();
  // The output's own failed file comes before the default name's, matching the order of the check
  // rows.
  deleting_ = verdict.failed_earlier ? verdict.output : verdict.earlier_default;
  if (deleting_.empty()) return;
  AskOnce(
      YesNoQuestion(QuestionTopic::kDeleteEarlierOutput, DeleteEarlierOutputQuestion(deleting_)));
}

void RecordingsPage::KeepPartialPressed() {
  // Does nothing when no partial output is undecided, so the close path can call it freely.
  if (undecided_partial_.empty()) return;
  after_status_ = KeptText(undecided_partial_);
  AddLogLine(after_status_);
  undecided_partial_.clear();
}

void RecordingsPage::FileDeleted(const std::string& path, bool deleted) {
  const bool partial = path == undecided_partial_;
  // Gone already is as good as deleted, and is said as it is.
  const bool gone = !deleted && !files_.PathExists(path);
  const std::string text = deleted ? DeletedText(path)
                           : gone  ? GoneText(path)
                                   : NotDeletedText(path);
  deleted = deleted || gone;
  if (partial) {
    // The partial output stays undecided if it could not be deleted, so closing asks about it
    // again.
    if (deleted) undecided_partial_.clear();
    after_status_ = text;
    AddLogLine(text);
  } else if (!deleted) {
    requests_.Add(request::Tell{text, true});
  } else if (output_proposed_ && !recordings_.empty()) {
    // The name is free again: the first one is proposed.
    output_.clear();
    Propose(FreeOutputPath(recordings_.front()->FilePath(), files_));
  }
  // Closing goes on only after the partial output asked about at close is really gone.
  if (partial && std::exchange(close_after_delete_, false) && deleted && continue_closing_)
    continue_closing_();
}

void RecordingsPage::LeaveFinished() {
  // The incomplete output stays undecided until the person says: closing still asks.
  stage_ = MergeStage::kChoosing;
  // The log is cleared and log_generation_ is bumped together. undecided_partial_ is kept, so
  // ReadyToClose still asks about it.
  log_.clear();
  ++log_generation_;
  progress_ = 0;
  after_status_.clear();
}

void RecordingsPage::TryAgainPressed() {
  if (stage_ != MergeStage::kFailed) return;
  LeaveFinished();
  // The same recordings, read again, and a name that is free now.
  output_.clear();
  output_proposed_ = false;
  // The same chosen files are loaded again, failed ones included, and Load proposes a free name.
  Load(ChosenFiles());
  requests_.Add(request::Focus{Focusable::kRecordings});
}

void RecordingsPage::NewMergePressed() {
  if (stage_ != MergeStage::kMerged) return;
  LeaveFinished();
  // Open with no paths empties the list. Since the stage is already choosing, Open does not leave
  // it again.
  Open({});
  requests_.Add(request::Focus{Focusable::kRecordings});
}

void RecordingsPage::OpenFolderPressed() {
  if (stage_ == MergeStage::kMerged)
    requests_.Add(request::OpenFolder{FolderOfPath(merge_output_)});
}

bool RecordingsPage::ReadyToClose() {
  // Returns false while something must be settled first. The answer or the event that settles it
  // calls continue_closing_.
  if (stage_ == MergeStage::kMerging) {
    // Once stopping, the window closes when the merge has ended; one question at a time.
    if (stop_asked_) {
      // A stop is already under way, so MergeEnded will go on closing once the run has ended.
      close_when_ended_ = true;
    } else if (!open_.count(QuestionTopic::kStopMerge) &&
               !open_.count(QuestionTopic::kStopMergeAndClose)) {
      AskOnce(YesNoQuestion(QuestionTopic::kStopMergeAndClose, StopMergeQuestion(true)));
    }
    return false;
  }
  if (IsRepairing()) {
    // The repair was asked for: it is given up only when the person says so.
    AskOnce(YesNoQuestion(QuestionTopic::kStopRepairAndClose, StopRepairQuestion(repairing_)));
    return false;
  }
  if (!undecided_partial_.empty()) {
    AskOnce(DeleteOrKeepQuestion(QuestionTopic::kDeletePartialAndClose,
                                 DeletePartialAndCloseQuestion(partial_text_)));
    return false;
  }
  return true;
}

bool RecordingsPage::TakeMergedSinceAsked() {
  return std::exchange(merged_since_asked_, false);
}

// One question per topic at a time. Asking again returns the id of the question already open, and
// nothing new is shown.
int RecordingsPage::AskOnce(Question question) {
  const QuestionTopic topic = question.topic;
  if (const auto open = open_.find(topic); open != open_.end()) return open->second;
  const int id = requests_.Ask(std::move(question));
  open_[topic] = id;
  return id;
}

void RecordingsPage::Withdraw(QuestionTopic topic) {
  const auto open = open_.find(topic);
  // A topic with no open question is ignored, so ending events can withdraw freely.
  if (open == open_.end()) return;
  requests_.Add(request::Withdraw{open->second});
  open_.erase(open);
}

bool RecordingsPage::Answer(int id, size_t answer) {
  const auto open = std::find_if(open_.begin(), open_.end(),
                                 [id](const auto& question) { return question.second == id; });
  // An id that is not open, for example one already withdrawn, is ignored and returns false.
  if (open == open_.end()) return false;
  const QuestionTopic topic = open->first;
  // The topic is closed before the answer acts, so the handler may ask it again.
  open_.erase(open);
  const bool yes = answer == kYes;
  switch (topic) {
    case QuestionTopic::kStopMerge:
    case QuestionTopic::kStopMergeAndClose:
      // A yes that comes after the merge has ended does nothing.
      if (!yes || stage_ != MergeStage::kMerging) break;
      stop_asked_ = true;
      close_when_ended_ = topic == QuestionTopic::kStopMergeAndClose;
      requests_.Add(request::StopMerge{});
      break;
    case QuestionTopic::kStopRepairAndClose:
      if (!yes || !IsRepairing()) break;
      // What it staged is removed as it stops; its end is not reported.
      requests_.Add(request::StopRepair{});
      repairing_.clear();
      if (continue_closing_) continue_closing_();
      break;
    case QuestionTopic::kMixedSubjects:
      // Time may have passed since the question, so readiness is checked again before going on.
      if (yes && stage_ == MergeStage::kChoosing && Decide().ready) AskBeforeMerging(true);
      break;
    case QuestionTopic::kOverlap:
      if (yes && stage_ == MergeStage::kChoosing && Decide().ready) StartMerge();
      break;
    case QuestionTopic::kNewerRelease:
      // Any other answer, including a dismissal, means Abort.
      newer_release_answer_ = answer == kIgnore  ? platform::Answer::kIgnore
                              : answer == kRetry ? platform::Answer::kRetry
                                                 : platform::Answer::kAbort;
      break;
    case QuestionTopic::kRepair:
      if (yes && stage_ == MergeStage::kChoosing && !IsRepairing())
        StartRepair(repair_path_, repair_output_);
      break;
    case QuestionTopic::kRepairedCopyExists:
      // Index 0 is "Use it" and index 1 is "Write another copy...". Cancel does nothing.
      if (answer == 0) TakeRepairedCopy(repair_path_, repair_output_);
      if (answer == 1) {
        requests_.Add(request::ChooseOutput{OutputPurpose::kRepair,
                                            "KorMerge - Save another repaired copy as",
                                            FreeRepairedPath(repair_path_, files_)});
      }
      break;
    case QuestionTopic::kDeleteEarlierOutput:
      // Only a file that still ends as a failed merge's output is ours to delete.
      if (yes && FailedMergeOutputError(deleting_, files_))
        requests_.Add(request::DeleteFile{deleting_});
      break;
    case QuestionTopic::kDeletePartialAndClose:
      if (answer == kDeleteIt && !undecided_partial_.empty()) {
        close_after_delete_ = true;
        DeletePartial();
      } else if (answer == kKeepIt) {
        KeepPartialPressed();
        if (continue_closing_) continue_closing_();
      }
      break;
    case QuestionTopic::kStopGroups:
    // These topics need nothing from this page.
    case QuestionTopic::kStopGroupsAndClose:
      break;
  }
  return true;
}

void RecordingsPage::WholePlanRead(uint64_t generation, MergePlan plan) {
  // A read for an earlier list, or one that arrives after a merge has begun, is dropped.
  if (generation != generation_ || stage_ != MergeStage::kChoosing) return;
  plan_ = std::move(plan);
  whole_plan_ = true;
}

void RecordingsPage::RepairsPlanned(uint64_t generation, std::vector<RepairPlan> plans) {
  if (generation != generation_) return;
  // Plans match failures_ by index, the order Load sent them in. Extra plans on either side are
  // ignored.
  for (size_t i = 0; i < plans.size() && i < failures_.size(); ++i)
    repair_plans_[failures_[i].path] = std::move(plans[i]);
}
