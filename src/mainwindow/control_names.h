/*
 * Holds the object names by which tests and tools find each control of the recordings page, the
 * folder page and the about box. FindControl looks a control up by one of these names under a
 * given widget. A name only identifies one control if no other descendant of that widget carries
 * it too.
 */
#pragma once

#include <QWidget>

// The object names of the controls, by which tests and tools find them.

// The recordings page.
inline constexpr char kMergeButton[] = "merge";
inline constexpr char kCloseButton[] = "close";
inline constexpr char kStopButton[] = "stop";
inline constexpr char kRecordingList[] = "recordings";
inline constexpr char kAddButton[] = "add";
inline constexpr char kRemoveButton[] = "remove";
inline constexpr char kRepairButton[] = "repairCopy";
inline constexpr char kMergeFolderButton[] = "mergeFolder";
inline constexpr char kBackToFolderButton[] = "backToFolder";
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
inline constexpr char kKeepPartialButton[] = "keepPartial";
inline constexpr char kTryAgainButton[] = "tryAgain";
inline constexpr char kNewMergeButton[] = "newMerge";
inline constexpr char kOpenFolderButton[] = "openFolder";

// The folder page.
inline constexpr char kFolderGroups[] = "groups";
inline constexpr char kFolderMergeButton[] = "mergeChecked";
inline constexpr char kFolderStopButton[] = "stopGroups";
inline constexpr char kFolderBackButton[] = "backToRecordings";
inline constexpr char kFolderCloseButton[] = "closeFolder";
inline constexpr char kFolderLog[] = "groupLog";
inline constexpr char kFolderProgress[] = "groupProgress";
inline constexpr char kFolderStatus[] = "groupStatus";

// The about box (AboutBox).
inline constexpr char kAboutInfo[] = "aboutText";
inline constexpr char kAboutOkButton[] = "ok";

// The control named `name` inside `window`, or null when it has none of that type.
template <typename Widget>
Widget* FindControl(const QWidget& window, const char* name) {
  // findChild searches every descendant, not only direct children, so controls inside nested pages
  // are found too. If two descendants of the requested type share the name, only one of them is
  // returned.
  return window.findChild<Widget*>(QString::fromLatin1(name));
}
