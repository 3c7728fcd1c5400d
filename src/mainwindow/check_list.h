#pragma once

#include <QListWidget>

struct MergePlan;

// What a person should know of the recordings before merging them (the plan's checks, then the
// packets the merge drops): one row each, marked as a warning or a note, its text wrapped; the
// whole text on hover in lines that can be read. A short list: it scrolls beyond a few lines,
// and it is hidden when there is nothing to say.
class CheckList : public QListWidget {
  Q_OBJECT

 public:
  explicit CheckList(QWidget* parent);

  // Shows the checks of `plan` in place of the ones shown, and tells a screen reader.
  void ShowPlan(const MergePlan& plan);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AddRow(bool warning, const QString& text);
};
