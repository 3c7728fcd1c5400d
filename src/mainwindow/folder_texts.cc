/*
 * Composes the folder view's strings from what a batch reports: a group's state, tip and log
 * lines, the summary and log after the scan, the status while merging, and the tally once the
 * merges end. Each function only reads its arguments. Paths, reasons and error texts pass through
 * FromPath on their way into a QString.
 */
#include "mainwindow/folder_texts.h"

#include <map>

#include "batch/batch.h"
#include "mainwindow/text_conversion.h"
#include "mainwindow/window_texts.h"
#include "platform/folder_of.h"
#include "platform/shell_command.h"

QString GroupStateText(const BatchGroup& group) {
  return QString::fromLatin1(GroupStateName(group.state));
}

QString GroupToolTip(const BatchGroup& group) {
  QStringList lines;
  // The reason follows a colon only when there is one, so an empty reason leaves no dangling ": ".
  lines << (group.reason.empty()
                ? GroupStateText(group)
                : GroupStateText(group) + QStringLiteral(": ") + FromPath(group.reason));
  if (IsWorthSaying(group.session_break))
    lines << QStringLiteral("New session: ") + FromPath(group.session_break_text);
  if (!group.output.empty()) lines << QStringLiteral("Output: ") + FromPath(group.output);
  // One line per recording path, after the state, session and output lines and before the check
  // lines.
  for (const ScannedRecording& recording : group.recordings) lines << FromPath(recording.path);
  lines << CheckLines(group.checks);
  return lines.join(QLatin1Char('\n'));
}

QString GroupLogLine(const BatchGroup& group, const QString& text) {
  // The name without its folder: the merge's own lines name the files in full.
  return FromPath(platform::FileNameOf(GroupName(group))) + QStringLiteral(": ") + text;
}

QString GroupResultText(const BatchGroup& group) {
  // A merged group shows its state alone, even when it carries a reason.
  return group.reason.empty() || group.state == GroupState::kMerged
             ? GroupStateText(group)
             : GroupStateText(group) + QStringLiteral(": ") + FromPath(group.reason);
}

QString ScanSummaryText(const Batch& batch) {
  // A std::map visits the states in enum order, so the summary always lists them in the same
  // order. For example, two groups in one state and one in another give "3 group(s): 2 <state>, 1
  // <state>.".
  std::map<GroupState, int> counts;
  for (const BatchGroup& group : batch.groups) ++counts[group.state];
  QStringList parts;
  for (const auto& [state, count] : counts)
    parts << QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(GroupStateName(state)));
  QString text = batch.groups.empty() ? QStringLiteral("No recordings found.")
                                      : QStringLiteral("%1 group(s): %2.")
                                            .arg(batch.groups.size())
                                            .arg(parts.join(QStringLiteral(", ")));
  // The count of files that did not load is added even to "No recordings found.".
  if (!batch.unloadable.empty())
    text += QStringLiteral(" %1 file(s) did not load (see the log).").arg(batch.unloadable.size());
  return text;
}

QStringList ScanLogLines(const Batch& batch) {
  QStringList lines;
  for (const LoadFailure& failure : batch.unloadable)
    lines << QStringLiteral("Not loaded: ") + FromPath(failure.error_text);
  // Earlier outputs and repaired originals share one line format; the earlier outputs come first.
  for (const std::vector<SkippedFile>* files : {&batch.earlier_outputs, &batch.repaired_originals})
    for (const SkippedFile& file : *files)
      lines << QStringLiteral("Not an input: ") + FromPath(file.path) + QStringLiteral(": ") +
                   FromPath(file.reason);
  for (const BatchGroup& group : batch.groups)
    if (!group.partial_files.empty())
      lines << QStringLiteral(
                   "Partial files of merges that never finished, unused; remove them "
                   "with: ") +
                   FromPath(platform::RemoveFilesCommand(group.partial_files));
  return lines;
}

QString MergingStatusText(size_t started, size_t count, const BatchGroup& group) {
  return QStringLiteral("Group %1 of %2: %3")
      .arg(started)
      .arg(count)
      .arg(FromPath(GroupName(group)));
}

QString BatchEndedText(const std::map<GroupState, size_t>& ended) {
  // Absent states count as 0, so "merged" and "failed" always appear, even as "0 merged, 0
  // failed".
  const auto count = [&](GroupState state) {
    const auto found = ended.find(state);
    return found == ended.end() ? size_t{0} : found->second;
  };
  QString text = QStringLiteral("%1 merged, %2 failed")
                     .arg(count(GroupState::kMerged))
                     .arg(count(GroupState::kFailed));
  // What a merge found instead of merging: another run had the group, or merged it meanwhile.
  for (const auto& [state, number] : ended) {
    // Any other state follows in map order; "not started" is left out here so that it always comes
    // last.
    if (state != GroupState::kMerged && state != GroupState::kFailed &&
        state != GroupState::kNotStarted)
      text += QStringLiteral(", %1 %2").arg(number).arg(QString::fromLatin1(GroupStateName(state)));
  }
  if (count(GroupState::kNotStarted) > 0)
    text += QStringLiteral(", %1 not started").arg(count(GroupState::kNotStarted));
  return text + QLatin1Char('.');
}

QString StopBatchQuestion() {
  return QStringLiteral(
      "Stop merging the folder?\n\nThe groups being merged are stopped and their unfinished "
      "outputs removed; the groups merged so far are kept.");
}
