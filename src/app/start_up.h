#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class Dialogs;

// What the command line asks of the window program.
struct StartUpRequest {
  enum class Action { kWindow, kFolder, kHelp, kVersion, kUsageError };
  Action action = Action::kWindow;
  std::vector<std::string> files;  // kWindow: the recordings to open with; none: ask for them
  std::string folder;              // kFolder: the folder whose sessions are shown
  QString error;                   // kUsageError: what is wrong
};

// `arguments` as Qt left them, the program name first: recording files, or --folder DIR, --help,
// --version; "--" ends the options.
StartUpRequest ReadArguments(const QStringList& arguments);
QString HelpText();
QString VersionText();

// Opens the main window on `files`, or, when there are none, on the recordings chosen in the
// open dialog first. The window opens whatever was chosen, even nothing, and the program ends
// when it closes.
void RunKorMerge(std::vector<std::string> files, Dialogs& dialogs);
