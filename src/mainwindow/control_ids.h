#pragma once

#include <QString>
#include <QWidget>

// The identifiers of the controls of the dialog layouts. Each control carries its identifier as
// its object name ("1", "1000", ...), so tests and tools find it as the layout names it.
enum ControlId : int {
  // The dialog manager's own: the default button, the button that cancels, a text no code uses.
  kOk = 1,
  kCancel = 2,
  kStatic = -1,

  // The main window (MainWindow).
  kMergeButton = kOk,
  kCloseButton = kCancel,
  kRecordingList = 1000,
  kProgress = 1001,
  kStatus = 1002,
  kLog = 1003,
  kOutputFile = 1004,
  kChannelList = 1005,
  kBrowseButton = 1006,
  kInfoText = 1008,
  kOutputFileLabel = kStatic,
  kAddButton = 1010,
  kRemoveButton = 1011,
  kStopButton = 1012,

  // The about box (AboutBox).
  kAboutInfo = 301,
  kHomePageButton = 302,
  kAboutOkButton = kOk,
};

inline QString ControlName(ControlId id) {
  return QString::number(id);
}

// The control `id` among the children of `dialog`, or null when it has none of that type.
template <typename Widget>
Widget* FindControl(const QWidget& dialog, ControlId id) {
  return dialog.findChild<Widget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}
