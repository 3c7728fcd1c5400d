#include "mainwindow/recordings/check_list.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

#include "mainwindow/widgets/readable_text.h"
#include "mainwindow/widgets/text_conversion.h"
#include "mainwindow/widgets/wrapping_delegate.h"

namespace {

// Beyond this many lines of text the list scrolls, so that the rest of the window keeps its room.
constexpr int kMostLines = 6;

}  // namespace

CheckList::CheckList(QWidget* parent) : QListWidget(parent) {
  WrapItemTexts(*this);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Checks before the merge"));
  connect(this, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* activated) { emit RowActivated(row(activated)); });
  hide();
}

void CheckList::Show(const std::vector<CheckRow>& rows) {
  std::vector<std::string> texts;
  for (const CheckRow& row : rows) texts.push_back(row.text);
  if (texts == shown_) return;
  shown_ = texts;
  clear();
  QStringList said;
  const QIcon blocking = style()->standardIcon(QStyle::SP_MessageBoxCritical);
  const QIcon information = style()->standardIcon(QStyle::SP_MessageBoxInformation);
  const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  for (const CheckRow& row : rows) {
    const QString text = FromPath(row.text);
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // to read, not to check
    const bool note = row.weight == WindowWeight::kNote;
    const bool blocks = row.weight == WindowWeight::kBlocks;
    item->setIcon(blocks ? blocking : note ? information : warning);
    item->setToolTip(WrappedText(text));
    // The mark is a picture: a screen reader says it in words.
    const QString words = blocks ? QStringLiteral("Stands in the way: ")
                          : note ? QStringLiteral("Note: ")
                                 : QStringLiteral("Warning: ");
    item->setData(Qt::AccessibleTextRole, words + text);
    said << words + text;
  }
  setVisible(count() > 0);
  updateGeometry();
  // A screen reader is told of the change (Qt sends DescriptionChanged), and of new checks as
  // of a message.
  setAccessibleDescription(said.join(QLatin1Char('\n')));
  if (count() == 0) return;
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void CheckList::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) && currentItem() != nullptr) {
    QGuiApplication::clipboard()->setText(currentItem()->text());
    return;
  }
  QListWidget::keyPressEvent(event);
}

QSize CheckList::sizeHint() const {
  int height = 0;
  for (int row = 0; row < count(); ++row) height += sizeHintForRow(row);
  const int most = kMostLines * fontMetrics().lineSpacing() + 2 * spacing();
  return {QListWidget::sizeHint().width(), std::min(height, most) + 2 * frameWidth()};
}

QSize CheckList::minimumSizeHint() const {
  return {QListWidget::minimumSizeHint().width(), sizeHint().height()};
}

void CheckList::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  // Its rows wrap anew in another width, and need another height.
  if (event->size().width() != event->oldSize().width()) updateGeometry();
}
