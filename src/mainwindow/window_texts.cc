#include "mainwindow/window_texts.h"

#include <cstring>

#include "mainwindow/output_check.h"
#include "mainwindow/text_conversion.h"

namespace {

QString Reason(int systemError) {
  return systemError == 0 ? QString()
                          : QStringLiteral(" (%1)").arg(FromPath(std::strerror(systemError)));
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
  return QStringLiteral("At least two recordings are needed to merge.");
}
