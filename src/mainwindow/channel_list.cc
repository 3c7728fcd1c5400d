/*
 * Rebuilds the channel list from a selection and a plan. It sorts the names without regard to
 * case, marks each channel with an icon as merged or not, and adds the plan's reason to each
 * left-out channel. The row that was current is kept where the list is still long enough.
 */
#include "mainwindow/channel_list.h"

#include <QStyle>
#include <algorithm>
#include <vector>

#include "mainwindow/readable_text.h"
#include "mainwindow/text_conversion.h"
#include "mainwindow/wrapping_delegate.h"
#include "plan/merge_plan.h"

ChannelList::ChannelList(QWidget* parent) : QListWidget(parent) {
  WrapItemTexts(*this);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void ChannelList::Show(const ChannelSelection& selection, const MergePlan& plan) {
  // The current row is read before clear() resets it, so the same place can be selected after the
  // rebuild.
  const int current = currentRow();
  clear();
  // A sorted list box: without regard to case, names that compare equal in the order given.
  std::vector<std::pair<QString, bool>> channels;
  for (const auto& [name, merged] : selection)
    channels.emplace_back(FromRecordingText(name), merged);
  std::stable_sort(channels.begin(), channels.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
  });
  for (const auto& [name, merged] : channels) {
    const QString reason = FromPath(ChannelReason(plan, ToRecordingText(name)));
    QString text = name;
    // A left-out channel is marked in its text as well as by its icon, so the fact does not depend
    // on seeing the picture.
    if (!merged) text += QStringLiteral(" \u2014 not merged");
    if (!merged && !reason.isEmpty()) text += QStringLiteral(": ") + reason;
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // to read, not to check
    item->setIcon(style()->standardIcon(merged ? QStyle::SP_DialogApplyButton
                                               : QStyle::SP_DialogCancelButton));
    item->setToolTip(WrappedText(text));
    // Screen readers hear "merged" in words for merged channels, and the full visible text for the
    // others.
    item->setData(Qt::AccessibleTextRole, merged ? name + QStringLiteral(": merged") : text);
  }
  // The old row is clamped to the new length; for example, row 5 in a list that now has 3 rows
  // becomes row 2. With no rows, or no earlier selection, nothing is selected.
  if (count() > 0 && current >= 0) setCurrentRow(std::min(current, count() - 1));
}
