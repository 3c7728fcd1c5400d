/*
 * Fills a read-only list with one row per channel, marks merged and left-out channels with icons,
 * and gives screen readers words in place of the icons.
 */
#include "mainwindow/recordings/channel_list.h"

#include <QStyle>
#include <algorithm>

#include "mainwindow/widgets/readable_text.h"
#include "mainwindow/widgets/text_conversion.h"
#include "mainwindow/widgets/wrapping_delegate.h"

ChannelList::ChannelList(QWidget* parent) : QListWidget(parent) {
  WrapItemTexts(*this);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void ChannelList::Show(const std::vector<ChannelRow>& rows) {
  std::vector<std::string> texts;
  for (const ChannelRow& row : rows) texts.push_back(row.text);
  // Drawn as often as the model changes: the rows are made again only when they change.
  if (texts == shown_) return;
  shown_ = texts;
  const int current = currentRow();
  clear();
  const QIcon merged = style()->standardIcon(QStyle::SP_DialogApplyButton);
  const QIcon left = style()->standardIcon(QStyle::SP_DialogCancelButton);
  for (const ChannelRow& row : rows) {
    const QString text = FromPath(row.text);
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // to read, not to check
    item->setIcon(row.merged ? merged : left);
    item->setToolTip(WrappedText(text));
    // A merged row is read aloud as its name followed by "merged"; any other row is read as its
    // full text, which holds the reason.
    item->setData(Qt::AccessibleTextRole,
                  row.merged ? FromPath(row.name) + QStringLiteral(": merged") : text);
  }
  // The current row survives the rebuild, and moves to the last row when the list has become
  // shorter.
  if (count() > 0 && current >= 0) setCurrentRow(std::min(current, count() - 1));
}
