#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class Dialogs;
class MainWindow;
namespace platform {
class FileSystem;
}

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

// The window `request` asks for: on the folder, or on the recordings given or, when there are
// none, chosen in the open dialog first. It opens whatever was chosen, even nothing; the program
// ends when it closes.
std::unique_ptr<MainWindow> OpenWindow(const StartUpRequest& request, Dialogs& dialogs,
                                       platform::FileSystem& files);
