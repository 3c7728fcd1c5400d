/*
 * Composes the user-facing texts of the offer to repair a recording cut short, from a RepairPlan
 * before the repair and a RepairResult after it. The helpers in the anonymous namespace format the
 * kept and cut byte counts and the segment that the repair closes, so that the explanation, the
 * question and the result lines state them in the same words. Texts that would otherwise grow too
 * long show only the file name; the others show the whole path, converted with FromPath.
 */
#include "mainwindow/repair_texts.h"

#include <QFileInfo>

#include "mainwindow/text_conversion.h"
#include "merge/default_output_path.h"
#include "recording/time_stamp.h"
#include "repair/repair.h"

namespace {

// Only the last component of the path, for texts where the whole path would make the line too
// long.
QString FileName(const std::string& path) {
  return QFileInfo(FromPath(path)).fileName();
}

QString Bytes(uint64_t count) {
  return QString::number(count);
}

// With salvage_point 1000 and file_size 1200 this reads "1000 of 1200 bytes (N cut)", where N is
// whatever plan.CutBytes() gives.
QString Kept(const RepairPlan& plan) {
  return QStringLiteral("%1 of %2 bytes (%3 cut)")
      .arg(Bytes(plan.salvage_point), Bytes(plan.file_size), Bytes(plan.CutBytes()));
}

// Precondition: plan.closed must be set, as every caller checks first. The closed segment follows
// those kept whole, so 3 whole segments make it "segment 4".
QString ClosedSegmentText(const RepairPlan& plan) {
  const ClosedSegment& closed = *plan.closed;
  return QStringLiteral("segment %1, %2 to %3 (%4 s)")
      .arg(plan.whole_segments + 1)
      .arg(FromPath(FormatTimeStamp(closed.start_time)),
           FromPath(FormatTimeStamp(closed.stop_time)))
      .arg(closed.duration_seconds);
}

// Dereferences plan.closed too, with the same precondition. When the counts were not kept, the
// text says they are 0; otherwise they come from plan.closing_summary.
QString CountsText(const RepairPlan& plan) {
  if (!plan.closed->counts_kept) {
    return QStringLiteral(
        "its epoch, event and aux counts are 0: the recorder's counts were lost with the end of "
        "the file");
  }
  const KorSummary& summary = plan.closing_summary;
  return QStringLiteral("its %1 epochs, %2 events and %3 aux are those of its own summary packet")
      .arg(summary.epochCount())
      .arg(summary.eventCount())
      .arg(summary.auxCount());
}

}  // namespace

std::string RepairedCopyPath(const std::string& path) {
  return PathWithNameSuffix(path, "_repaired");
}

QString CutShortRowText(const std::string& path) {
  return QStringLiteral("CUT SHORT: %1 \u2014 Repair a copy...").arg(FromPath(path));
}

// The singular wording is used only when exactly one file failed and that file is the one cut
// short; any other mix uses the plural with the `failed` count, e.g. failed 3 gives "3 chosen
// files did not load".
QString CutShortStatusText(size_t failed, size_t cutShort) {
  // Short enough for the status line of the window at its starting size.
  if (failed == 1 && cutShort == 1)
    return QStringLiteral("A file was cut short: repair a copy (Alt+P) or remove it (Delete).");
  return QStringLiteral("%1 chosen files did not load: repair (Alt+P) or remove them (Delete).")
      .arg(failed);
}

QString CutShortExplanation(const RepairPlan& plan, const std::string& output) {
  return QStringLiteral(
             "It was cut short: %1.\n\nRepair a copy... (Alt+P, or double-click) writes %2 beside "
             "it, keeping the first %3, and lists it in its place. The original is not changed.")
      .arg(FromPath(plan.reason), FileName(output), Kept(plan));
}

// The sentence about the added summary packet appears only when plan.closed is set; without it,
// the question states only what is kept.
QString RepairQuestion(const std::string& path, const std::string& output, const RepairPlan& plan) {
  QString text = QStringLiteral(
                     "Repair a copy of %1?\n\nThe copy, %2, keeps the first %3: the "
                     "recording up to its last whole packet.")
                     .arg(FromPath(path), FromPath(output), Kept(plan));
  if (plan.closed) {
    text += QStringLiteral(" A summary packet is added to close %1; %2.")
                .arg(ClosedSegmentText(plan), CountsText(plan));
  }
  return text + QStringLiteral("\n\nThe original is not changed.");
}

QString RepairingStatusText(const std::string& path) {
  return QStringLiteral("Writing a repaired copy of %1...").arg(FileName(path));
}

QString StopRepairQuestion(const std::string& path) {
  return QStringLiteral(
             "Stop the repair and close the window?\n\nThe repaired copy of %1 is then not "
             "written; the original is not changed.")
      .arg(FromPath(path));
}

QStringList RepairedLines(const std::string& path, const std::string& output,
                          const RepairResult& result) {
  const RepairPlan& plan = result.plan;
  QStringList lines{QStringLiteral("Repaired %1 into %2, %3 bytes, checked and on disk.")
                        .arg(FromPath(path), FromPath(output), Bytes(plan.OutputSize())),
                    QStringLiteral("Kept: %1, up to the end of the last whole packet (%2).")
                        .arg(Kept(plan), FromPath(plan.reason)),
                    QStringLiteral("Segments kept whole: %1.").arg(plan.whole_segments)};
  // Which line is used depends on plan.closed: either the segment the repair closed and its
  // counts, or a note that the kept part already ends with its own summary packet.
  lines << (plan.closed ? QStringLiteral("Closed by the repair: %1; %2.")
                              .arg(ClosedSegmentText(plan), CountsText(plan))
                        : QStringLiteral("Closed by the repair: none: the kept part ends with its "
                                         "own summary packet."));
  lines << QStringLiteral("The original, %1, is not changed.").arg(FromPath(path));
  return lines;
}

// Order matters: the failure text is built first, kNothingToRepair replaces it whole (dropping the
// reader's reason), the kept_at note is then appended to whichever text remains, and the sentence
// about the original always ends it.
QString RepairFailedText(const std::string& path, const std::string& output,
                         const RepairResult& result) {
  // Some of the reader's reasons end with their own full stop.
  QString reason = FromPath(result.error);
  // "bad header" becomes "bad header.", while "bad header." is left as it is, so the sentence
  // never ends with two full stops.
  if (!reason.endsWith(QLatin1Char('.'))) reason += QLatin1Char('.');
  QString text = QStringLiteral("The repair of %1 into %2 failed: %3")
                     .arg(FromPath(path), FromPath(output), reason);
  if (result.plan.verdict == RepairVerdict::kNothingToRepair) {
    text = QStringLiteral("%1 has nothing to repair now: no damage found; nothing written.")
               .arg(FromPath(path));
  }
  if (!result.kept_at.empty()) {
    text += QStringLiteral(" The repaired file is kept at %1.").arg(FromPath(result.kept_at));
  }
  return text + QStringLiteral(" The original is not changed.");
}
