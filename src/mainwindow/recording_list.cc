/*
 * Shows the recordings to merge as a list that shortens long paths in their folders, marks files
 * that failed to load, and accepts dropped local files. Each row stores its path under
 * kRowPathRole, and the delegate reads it at drawing time to fit the text through FittedRowText.
 * Drag events accept only data whose URI list holds a local file, and a drop passes those bytes on
 * through FilesDropped.
 */
#include "mainwindow/recording_list.h"

#include <QApplication>
#include <QColor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QStyle>
#include <QStyledItemDelegate>

#include "mainwindow/path_bytes.h"

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

QList<QByteArray> DroppedFiles(const QMimeData* data) {
  // A null pointer, or data without a URI list, gives no files.
  return data && data->hasFormat(kUriList) ? LocalFilesOfUriList(data->data(kUriList))
                                           : QList<QByteArray>();
}

// The path a row shows, so that its folders rather than its name give way when room is short.
constexpr int kRowPathRole = Qt::UserRole + 1;

// Items as wide as the list shows them, so that a long path is cut in its folders rather than
// running off to the right, where its file name is.
class VisibleWidthDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A width of one keeps any row from asking for more room than the view has; the fitted text
    // then decides what shows.
    size.setWidth(1);
    return size;
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString path = index.data(kRowPathRole).toString();
    // A row without a stored path keeps the text the base class laid out, and an empty rectangle
    // leaves no width to fit into.
    if (path.isEmpty() || option->rect.isEmpty()) return;
    const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
    // The style draws the text inside a margin on each side of this rectangle.
    const int margin =
        style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    const int width =
        style->subElementRect(QStyle::SE_ItemViewItemText, option, option->widget).width() -
        2 * margin;
    option->text = FittedRowText(option->text, path, option->fontMetrics, width);
  }
};

}  // namespace

QString FittedRowText(const QString& text, const QString& path, const QFontMetrics& metrics,
                      int width) {
  const qsizetype at = text.indexOf(path);
  // Text that fits, or that does not contain the path, is returned unchanged.
  if (at < 0 || metrics.horizontalAdvance(text) <= width) return text;
  // For a bare name, lastIndexOf gives -1, so nameStart is 0 and the folder part is empty.
  const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
  const QString before = text.left(at);
  const QString name = path.mid(nameStart);
  const QString after = text.mid(at + path.size());
  const int room = width - metrics.horizontalAdvance(before + name + after);
  QString folder = metrics.elidedText(path.left(nameStart), Qt::ElideMiddle, room);
  // When elidedText leaves nothing of the folders, a path that has folders still shows an ellipsis
  // and a slash before its name.
  if (folder.isEmpty() && nameStart > 0) folder = QStringLiteral("\u2026/");
  // Still too long (a reason that repeats the path): the end of the words after it gives way.
  const QString start = before + folder + name;
  // For "NOT LOADED: /a/b/c.rec (reason)", the folders "/a/b/" shrink first; if the text is still
  // too wide, " (reason)" then loses its end.
  return start +
         metrics.elidedText(after, Qt::ElideRight, width - metrics.horizontalAdvance(start));
}

RecordingList::RecordingList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setTextElideMode(Qt::ElideMiddle);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setItemDelegate(new VisibleWidthDelegate(this));
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

void RecordingList::AddPath(const QString& path) {
  auto* item = new QListWidgetItem(path, this);
  // The stored path is what the delegate fits; the tooltip keeps it whole.
  item->setData(kRowPathRole, path);
  item->setToolTip(path);
}

void RecordingList::AddFailure(const QString& path, const QString& reason) {
  ShowFailedRow(*new QListWidgetItem(this), path, reason);
}

void RecordingList::OfferOnFailure(int row, const QString& path, const QString& reason,
                                   const QString& offer, const QString& explanation) {
  // A row number out of range leaves the list unchanged.
  if (QListWidgetItem* failed = item(row)) ShowFailedRow(*failed, path, reason, offer, explanation);
}

void ShowFailedRow(QListWidgetItem& item, const QString& path, const QString& reason,
                   const QString& offer, const QString& explanation) {
  // An offer replaces the whole text, yet the stored path still lets the delegate shorten the
  // offer where it contains that path.
  item.setText(offer.isEmpty() ? QStringLiteral("NOT LOADED: %1 (%2)").arg(path, reason) : offer);
  item.setData(kRowPathRole, path);
  // An item that is not yet in a list has no style to take the icon from.
  if (const QListWidget* list = item.listWidget())
    item.setIcon(list->style()->standardIcon(QStyle::SP_MessageBoxCritical));
  item.setForeground(QColor(0xb0, 0x00, 0x20));
  QString tip = QStringLiteral("<p>%1</p><p>Not loaded: %2</p>")
                    .arg(path.toHtmlEscaped(), reason.toHtmlEscaped());
  // Blank lines separate the explanation's paragraphs; each one is escaped on its own.
  for (const QString& paragraph : explanation.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
    tip += QStringLiteral("<p>%1</p>").arg(paragraph.toHtmlEscaped());
  item.setToolTip(tip + QStringLiteral("<p>It blocks the merge until it is removed (Remove or "
                                       "Delete).</p>"));
}

void RecordingList::dragEnterEvent(QDragEnterEvent* event) {
  // Ignoring the enter event refuses the whole drag, so data without local files never reaches a
  // drop.
  if (DroppedFiles(event->mimeData()).isEmpty()) return event->ignore();
  event->acceptProposedAction();
}

void RecordingList::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedFiles(event->mimeData()).isEmpty()) return event->ignore();
  event->acceptProposedAction();
}

void RecordingList::dropEvent(QDropEvent* event) {
  const QList<QByteArray> files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) return event->ignore();
  event->acceptProposedAction();
  emit FilesDropped(files);
}
