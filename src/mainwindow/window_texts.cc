#include "mainwindow/window_texts.h"

#include <QFileInfo>
#include <cstring>
#include <map>

#include "mainwindow/output_check.h"
#include "mainwindow/text_conversion.h"
#include "plan/merge_plan.h"
#include "recording/loaded_recording.h"
#include "recording/recording_set.h"

namespace {

QString Reason(int systemError) {
  return systemError == 0 ? QString()
                          : QStringLiteral(" (%1)").arg(FromPath(std::strerror(systemError)));
}

QString FileName(const std::string& path) {
  return QFileInfo(FromPath(path)).fileName();
}

}  // namespace

QString OutputProblemText(const OutputVerdict& verdict) {
  const QString folder = FromPath(verdict.folder);
  switch (verdict.problem) {
    case OutputProblem::kNone:
      return {};
    case OutputProblem::kEmpty:
      return QStringLiteral("Output file: type or choose a name for the merged recording.");
    case OutputProblem::kFolderName:
      return QStringLiteral(
          "Output file: the name ends with \"/\"; add the name of the file to create.");
    case OutputProblem::kIsInput:
      return QStringLiteral("Output file is one of the recordings to merge: choose another name.");
    case OutputProblem::kExists:
      return QStringLiteral("Output file exists and will not be replaced: choose another name.");
    case OutputProblem::kNoFolder:
      return QStringLiteral("Output folder does not exist: %1").arg(folder);
    case OutputProblem::kNotAFolder:
      return QStringLiteral("Output folder is not a folder: %1").arg(folder);
    case OutputProblem::kFolderNotWritable:
      return QStringLiteral("Output folder cannot be written: %1%2")
          .arg(folder, Reason(verdict.systemError));
    case OutputProblem::kUnusableName:
      return QStringLiteral("Output file name cannot be used%1").arg(Reason(verdict.systemError));
  }
  return {};
}

QString TooFewRecordingsText() {
  return QStringLiteral(
      "At least two recordings are needed: use Add... or drop files on the list.");
}

QStringList CheckLines(const MergePlan& plan) {
  QStringList lines;
  for (const PlanCheck& check : plan.checks)
    lines << QStringLiteral("WARNING: ") + FromPath(check.message);
  return lines;
}

QString ChecksStatusText(const MergePlan& plan) {
  const QStringList lines = CheckLines(plan);
  if (lines.isEmpty()) return {};
  if (lines.size() == 1) return lines.front();
  return QStringLiteral("%1 (and %2 more)").arg(lines.front()).arg(lines.size() - 1);
}

QString LoadFailureText(const std::vector<LoadFailure>& failures) {
  if (failures.empty()) {
    return QStringLiteral("Select a file from the list above to display recording information");
  }
  QString text = QStringLiteral("The following file(s) failed to load:\n\r");
  for (const LoadFailure& failure : failures)
    text += FromPath(failure.error_text) + QStringLiteral("\n\r");
  return text;
}

QString MixedSubjectsQuestion(const std::vector<std::unique_ptr<LoadedRecording>>& recordings) {
  std::map<std::string, QStringList> filesOf;
  for (const auto& recording : recordings)
    filesOf[recording->Header()->subjectId()] << FileName(recording->FilePath());
  QString text = QStringLiteral("These recordings belong to different subjects:\n");
  for (const auto& [subject, files] : filesOf) {
    text += QStringLiteral("\n\"%1\": %2")
                .arg(FromRecordingText(subject), files.join(QStringLiteral(", ")));
  }
  return text + QStringLiteral("\n\nMerge anyway?");
}

QString FileStatusText(size_t index, size_t count, const std::string& path) {
  return QStringLiteral("File %1 of %2: %3").arg(index + 1).arg(count).arg(FileName(path));
}

QString MergedLogText(const std::string& output) {
  return QStringLiteral("The merged recording is complete, verified and on disk: %1")
      .arg(FromPath(output));
}

QString MergedStatusText(const std::string& output) {
  return QStringLiteral("Merged into %1").arg(FromPath(output));
}
