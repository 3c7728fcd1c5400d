/*
 * Composes the main window's texts: the output name's problems, files that did not load, checks
 * and dropped packets, the questions about overlaps and mixed subjects, progress, and the end of a
 * merge. Each function only formats data it is handed: merge plans, reports, load failures or
 * recordings. Paths go through FromPath, and many texts show only the file name. System error
 * numbers become the C library's message through std::strerror.
 */
#include "mainwindow/window_texts.h"

#include <QFileInfo>
#include <cstring>

#include "mainwindow/text_conversion.h"
#include "merge/merge_engine.h"
#include "merge/output_name.h"
#include "plan/left_out.h"
#include "plan/merge_plan.h"
#include "recording/loaded_recording.h"
#include "recording/recording_set.h"
#include "recording/subject_groups.h"

namespace {

// Empty for 0, so that callers can append it without testing; otherwise " (message)" with a
// leading space.
QString Reason(int systemError) {
  return systemError == 0 ? QString()
                          : QStringLiteral(" (%1)").arg(FromPath(std::strerror(systemError)));
}

QString FileName(const std::string& path) {
  return QFileInfo(FromPath(path)).fileName();
}

}  // namespace

QString OutputStatusText(const OutputVerdict& verdict) {
  // The merge's own words, as a sentence of the status line, and what to do about them.
  QString text = FromPath(OutputProblemText(verdict));
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  // Each problem gets its own ending: advice for the ones a new name fixes, a full stop for the
  // folder problems, and the system's reason for the ones the system caused. Any other problem
  // returns the text unchanged.
  switch (verdict.problem) {
    case OutputProblem::kEmpty:
    case OutputProblem::kBlankName:
      return text + QStringLiteral(": type or choose a name for the merged recording.");
    case OutputProblem::kIsInput:
    case OutputProblem::kExists:
      return text + QStringLiteral(": choose another name.");
    case OutputProblem::kFolderName:
    case OutputProblem::kIsFolder:
      return text + QLatin1Char('.');
    case OutputProblem::kFolderNotWritable:
    case OutputProblem::kNameTooLong:
    case OutputProblem::kUnusableName:
      // Reason adds nothing when system_error is 0, so these texts then end with neither a full
      // stop nor parentheses.
      return text + Reason(verdict.system_error);
    default:
      return text;
  }
}

QString TooFewRecordingsText() {
  return QStringLiteral(
      "At least two recordings are needed: use Add... or drop files on the list.");
}

QString NotLoadedStatusText(size_t count) {
  return count == 1
             ? QStringLiteral("A chosen file did not load: remove it (Delete) to merge the others.")
             : QStringLiteral(
                   "%1 chosen files did not load: remove them (Delete) to merge "
                   "the others.")
                   .arg(count);
}

QString NotLoadedDetailsText(const LoadFailure& failure) {
  return QStringLiteral(
             "This file did not load, and nothing can be merged while it is listed:\n\n"
             "%1\n\nRemove it (Remove or Delete) to merge the other recordings.")
      .arg(FromPath(failure.error_text));
}

// The same text as the one-argument form, but with `offer` placed between the error and the advice
// to remove the file, which then begins "Or remove it".
QString NotLoadedDetailsText(const LoadFailure& failure, const QString& offer) {
  return QStringLiteral(
             "This file did not load, and nothing can be merged while it is listed:\n\n"
             "%1\n\n%2\n\nOr remove it (Remove or Delete) to merge the other recordings.")
      .arg(FromPath(failure.error_text), offer);
}

// Empty for an empty name or for one starting with '/'; any other typed name gets a note showing
// `output` in full.
QString OutputPlaceText(const std::string& typed, const std::string& output) {
  if (typed.empty() || typed.front() == '/') return {};
  return QStringLiteral("The merged recording goes beside the earliest recording: %1")
      .arg(FromPath(output));
}

// Only checks of kind overlap or duplicate are listed, one per line; the plan's other checks are
// left out of this question.
QString OverlapQuestion(const MergePlan& plan) {
  QString text = QStringLiteral("These recordings overlap or repeat one another:\n");
  for (const PlanCheck& check : plan.checks) {
    if (check.kind == check_kind::kOverlap || check.kind == check_kind::kDuplicate)
      text += QStringLiteral("\n") + FromPath(check.message);
  }
  return text + QStringLiteral(
                    "\n\nThe merged recording would hold the same time twice. "
                    "Merge anyway?");
}

QString PartialOutputText(const std::string& path) {
  return QStringLiteral(
             "The incomplete output is in %1: it ends with the error and must not be "
             "used as a recording.")
      .arg(FromPath(path));
}

QString NoOutputLeftText() {
  return QStringLiteral("The merge failed before it wrote an output file.");
}

QString DeletePartialQuestion(const std::string& path) {
  return QStringLiteral(
             "Delete the incomplete output?\n\n%1\n\nIt holds only part of the "
             "merge and cannot be used as a recording.")
      .arg(FromPath(path));
}

QString DeletedText(const std::string& path) {
  return QStringLiteral("Deleted the incomplete output %1").arg(FromPath(path));
}

QString NotDeletedText(const std::string& path, int systemError) {
  return QStringLiteral("Could not delete %1 (%2)")
      .arg(FromPath(path), FromPath(std::strerror(systemError)));
}

// The plan's checks as warnings, followed by one warning for each text from
// ChannelsNotMergedTexts.
QStringList CheckLines(const MergePlan& plan) {
  QStringList lines = CheckLines(plan.checks);
  for (const std::string& text : ChannelsNotMergedTexts(plan))
    lines << QStringLiteral("WARNING: ") + FromPath(text);
  return lines;
}

QStringList CheckLines(const std::vector<PlanCheck>& checks) {
  QStringList lines;
  for (const PlanCheck& check : checks)
    lines << QStringLiteral("WARNING: ") + FromPath(check.message);
  return lines;
}

// One line per drop kind per file; e.g. 3 packets of 4096 bytes under a rule whose id is X read
// "name: the merge drops 3 X packet(s), 4096 bytes".
QStringList DropLines(const MergePlan& plan) {
  QStringList lines;
  for (const PlannedFile& file : plan.files) {
    for (const PlannedDrop& drop : file.dropped) {
      lines << QStringLiteral("%1: the merge drops %2 %3 packet(s), %4 bytes")
                   .arg(FileName(file.path), QString::number(drop.packets),
                        QLatin1String(DropRuleOf(drop.kind).id), QString::number(drop.bytes));
    }
  }
  return lines;
}

// Three cases, in order: nothing chosen at all gives the invitation to add files, and everything
// loaded gives the hint to select a file. Any failure lists each error on its own line, even when
// other recordings did load.
QString LoadFailureText(const std::vector<LoadFailure>& failures, size_t recordingCount) {
  if (failures.empty() && recordingCount == 0) {
    return QStringLiteral(
        "Add the recordings of one subject (Add...), or drop them on the list above.");
  }
  if (failures.empty()) {
    return QStringLiteral("Select a file from the list above to display recording information");
  }
  QString text = QStringLiteral("The following file(s) failed to load:\n\r");
  for (const LoadFailure& failure : failures)
    text += FromPath(failure.error_text) + QStringLiteral("\n\r");
  return text;
}

QString MixedSubjectsQuestion(const std::vector<std::unique_ptr<LoadedRecording>>& recordings) {
  // GroupBySubject takes raw pointers; ownership stays with the unique_ptrs in `recordings`, which
  // outlive this call.
  std::vector<const LoadedRecording*> loaded;
  for (const auto& recording : recordings) loaded.push_back(recording.get());
  QString text = QStringLiteral("These recordings belong to different subjects:\n");
  // One line per subject group: the subject as stored, one byte per character, followed by its
  // members' file names separated by commas.
  for (const auto& [subject, members] : GroupBySubject(loaded)) {
    QStringList files;
    for (const LoadedRecording* member : members) files << FileName(member->FilePath());
    text += QStringLiteral("\n\"%1\": %2")
                .arg(FromRecordingText(subject), files.join(QStringLiteral(", ")));
  }
  return text + QStringLiteral("\n\nMerge anyway?");
}

// `index` is zero-based and is shown one-based, so index 0 of 5 reads "File 1 of 5: name".
QString FileStatusText(size_t index, size_t count, const std::string& path) {
  return QStringLiteral("File %1 of %2: %3").arg(index + 1).arg(count).arg(FileName(path));
}

QString FileCountText(size_t index, size_t count) {
  return QStringLiteral("File %1 of %2").arg(index + 1).arg(count);
}

QStringList MergedLogLines(const std::string& output, const MergePlan& plan,
                           const MergeReport& report) {
  QStringList lines{QStringLiteral("The merged recording is complete, verified and on disk: %1")
                        .arg(FromPath(output))};
  // A second line is added only when LeftOutText returns something; it is given the number of
  // channels the plan leaves out and the report's dropped figure.
  const std::string leftOut = LeftOutText(ChannelsNotMerged(plan).size(), report.dropped);
  if (!leftOut.empty()) lines << FromPath(leftOut);
  return lines;
}

QString MergedStatusText(const std::string& output) {
  return QStringLiteral("Merged into %1").arg(FromPath(output));
}
