#pragma once

#include <QWidget>

// The object names of the controls, by which tests and tools find them.

// The main window (MainWindow).
inline constexpr char kMergeButton[] = "merge";
inline constexpr char kCloseButton[] = "close";
inline constexpr char kStopButton[] = "stop";
inline constexpr char kRecordingList[] = "recordings";
inline constexpr char kAddButton[] = "add";
inline constexpr char kRemoveButton[] = "remove";
inline constexpr char kRepairButton[] = "repairCopy";
inline constexpr char kMergeFolderButton[] = "mergeFolder";
inline constexpr char kChannelList[] = "channels";
inline constexpr char kCheckList[] = "checks";
inline constexpr char kRecordingsHeading[] = "recordingsHeading";
inline constexpr char kChannelsHeading[] = "channelsHeading";
inline constexpr char kDetailsHeading[] = "detailsHeading";
inline constexpr char kInfoText[] = "details";
inline constexpr char kLog[] = "log";
inline constexpr char kProgress[] = "progress";
inline constexpr char kProgressFile[] = "progressFile";
inline constexpr char kStatus[] = "status";
inline constexpr char kOutputFileLabel[] = "outputFileLabel";
inline constexpr char kOutputFile[] = "outputFile";
inline constexpr char kBrowseButton[] = "browse";
inline constexpr char kDeletePartialButton[] = "deletePartial";
inline constexpr char kTryAgainButton[] = "tryAgain";

// The about box (AboutBox).
inline constexpr char kAboutInfo[] = "aboutText";
inline constexpr char kAboutOkButton[] = "ok";

// The control named `name` inside `dialog`, or null when it has none of that type.
template <typename Widget>
Widget* FindControl(const QWidget& dialog, const char* name) {
  return dialog.findChild<Widget*>(QString::fromLatin1(name));
}
