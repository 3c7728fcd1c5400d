#include "mainwindow/check_list.h"

#include <QAccessible>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

#include "mainwindow/readable_text.h"
#include "mainwindow/text_conversion.h"
#include "mainwindow/window_texts.h"
#include "mainwindow/wrapping_delegate.h"
#include "plan/merge_plan.h"

namespace {

// Beyond this many lines of text the list scrolls, so that the rest of the window keeps its room.
constexpr int kMostLines = 6;

// Checks that describe the recordings rather than warn of what the merge would do to them.
bool IsNote(const std::string& kind) {
  return kind == check_kind::kSameStart || kind == check_kind::kLongGap;
}

}  // namespace

CheckList::CheckList(QWidget* parent) : QListWidget(parent) {
  WrapItemTexts(*this);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Checks before the merge"));
  hide();
}

void CheckList::ShowPlan(const MergePlan& plan) {
  clear();
  for (const PlanCheck& check : plan.checks) AddRow(!IsNote(check.kind), FromPath(check.message));
  for (const QString& line : DropLines(plan)) AddRow(false, line);
  setVisible(count() > 0);
  updateGeometry();

  QStringList rows;
  for (int row = 0; row < count(); ++row)
    rows << item(row)->data(Qt::AccessibleTextRole).toString();
  const QString said = rows.join(QLatin1Char('\n'));
  if (said == accessibleDescription()) return;
  // A screen reader is told of the change (Qt sends DescriptionChanged), and of new checks as
  // of a message.
  setAccessibleDescription(said);
  if (count() == 0) return;
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void CheckList::AddRow(bool warning, const QString& text) {
  auto* item = new QListWidgetItem(text, this);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // to read, not to check
  item->setIcon(style()->standardIcon(warning ? QStyle::SP_MessageBoxWarning
                                              : QStyle::SP_MessageBoxInformation));
  item->setToolTip(WrappedText(text));
  // The mark is a picture: a screen reader says it in words.
  item->setData(Qt::AccessibleTextRole,
                (warning ? QStringLiteral("Warning: ") : QStringLiteral("Note: ")) + text);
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
