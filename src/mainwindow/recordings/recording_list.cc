#include "mainwindow/recordings/recording_list.h"

#include <QApplication>
#include <QColor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "mainwindow/widgets/path_bytes.h"
#include "mainwindow/widgets/text_conversion.h"

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

QList<QByteArray> DroppedFiles(const QMimeData* data) {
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
    size.setWidth(1);
    return size;
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString path = index.data(kRowPathRole).toString();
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
  if (at < 0 || metrics.horizontalAdvance(text) <= width) return text;
  const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
  const QString before = text.left(at);
  const QString name = path.mid(nameStart);
  const QString after = text.mid(at + path.size());
  const int room = width - metrics.horizontalAdvance(before + name + after);
  QString folder = metrics.elidedText(path.left(nameStart), Qt::ElideMiddle, room);
  if (folder.isEmpty() && nameStart > 0) folder = QStringLiteral("\u2026/");
  // Still too long (a reason that repeats the path): the end of the words after it gives way.
  const QString start = before + folder + name;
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

void RecordingList::Show(const std::vector<RecordingRow>& rows) {
  const bool same =
      rows.size() == shown_.size() &&
      std::equal(rows.begin(), rows.end(), shown_.begin(), [](const auto& a, const auto& b) {
        return a.text == b.text && a.tip == b.tip && a.mark == b.mark;
      });
  if (same) return;
  shown_ = rows;
  const QSignalBlocker quiet(this);
  clear();
  const QIcon mark = style()->standardIcon(QStyle::SP_MessageBoxCritical);
  for (const RecordingRow& row : rows) {
    auto* item = new QListWidgetItem(FromPath(row.text), this);
    item->setData(kRowPathRole, FromPath(row.path));
    // Paragraphs, so that a long tip wraps where a person reads it; a path alone as it is.
    const QStringList paragraphs =
        FromPath(row.tip).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    QString tip = paragraphs.size() == 1 ? paragraphs.front() : QString();
    for (const QString& paragraph : paragraphs) {
      if (paragraphs.size() > 1) tip += QStringLiteral("<p>%1</p>").arg(paragraph.toHtmlEscaped());
    }
    item->setToolTip(tip);
    if (row.mark == RowMark::kRecording) continue;
    // A mark that is not only a colour: an icon and the row's first words.
    item->setIcon(mark);
    item->setForeground(QColor(0xb0, 0x00, 0x20));
  }
}

void RecordingList::dragEnterEvent(QDragEnterEvent* event) {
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
