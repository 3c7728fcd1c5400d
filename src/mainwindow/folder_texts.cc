#include "mainwindow/folder_texts.h"

#include <map>

#include "batch/batch.h"
#include "mainwindow/text_conversion.h"
#include "mainwindow/window_texts.h"
#include "platform/folder_of.h"

QString GroupStateText(const BatchGroup& group) {
  return QString::fromLatin1(GroupStateName(group.state));
}

QString GroupToolTip(const BatchGroup& group) {
  QStringList lines;
  lines << (group.reason.empty()
                ? GroupStateText(group)
                : GroupStateText(group) + QStringLiteral(": ") + FromPath(group.reason));
  if (!group.output.empty()) lines << QStringLiteral("Output: ") + FromPath(group.output);
  for (const ScannedRecording& recording : group.recordings) lines << FromPath(recording.path);
  lines << CheckLines(group.checks);
  return lines.join(QLatin1Char('\n'));
}

QString GroupLogLine(const BatchGroup& group, const QString& text) {
  // The name without its folder: the merge's own lines name the files in full.
  return FromPath(platform::FileNameOf(GroupName(group))) + QStringLiteral(": ") + text;
}

QString GroupResultText(const BatchGroup& group) {
  return group.reason.empty() || group.state == GroupState::kMerged
             ? GroupStateText(group)
             : GroupStateText(group) + QStringLiteral(": ") + FromPath(group.reason);
}

QString ScanSummaryText(const Batch& batch) {
  std::map<GroupState, int> counts;
  for (const BatchGroup& group : batch.groups) ++counts[group.state];
  QStringList parts;
  for (const auto& [state, count] : counts)
    parts << QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(GroupStateName(state)));
  QString text = batch.groups.empty() ? QStringLiteral("No recordings found.")
                                      : QStringLiteral("%1 group(s): %2.")
                                            .arg(batch.groups.size())
                                            .arg(parts.join(QStringLiteral(", ")));
  if (!batch.unloadable.empty())
    text += QStringLiteral(" %1 file(s) did not load (see the log).").arg(batch.unloadable.size());
  return text;
}

QStringList ScanLogLines(const Batch& batch) {
  QStringList lines;
  for (const LoadFailure& failure : batch.unloadable)
    lines << QStringLiteral("Not loaded: ") + FromPath(failure.error_text);
  for (const SkippedFile& file : batch.earlier_outputs)
    lines << QStringLiteral("Not an input: ") + FromPath(file.path) + QStringLiteral(": ") +
                 FromPath(file.reason);
  return lines;
}

QString MergingStatusText(size_t started, size_t count, const BatchGroup& group) {
  return QStringLiteral("Group %1 of %2: %3")
      .arg(started)
      .arg(count)
      .arg(FromPath(GroupName(group)));
}

QString BatchEndedText(size_t merged, size_t failed, size_t notStarted) {
  QString text = QStringLiteral("%1 merged, %2 failed").arg(merged).arg(failed);
  if (notStarted > 0) text += QStringLiteral(", %1 not started").arg(notStarted);
  return text + QLatin1Char('.');
}

QString StopBatchQuestion() {
  return QStringLiteral(
      "Stop merging the folder?\n\nThe groups being merged are stopped and their unfinished "
      "outputs removed; the groups merged so far are kept.");
}
