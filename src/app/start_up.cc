/*
 * Turns the command line into a StartUpRequest and builds the main window from it. ReadArguments
 * reads the arguments after the program name once, from left to right, and returns at the first
 * help, version or error. File names and the folder are stored as the bytes QFile::encodeName
 * gives. OpenWindow then shows a folder, or opens the given recordings, or first asks for them
 * through the open dialog until enough distinct files are chosen or the user cancels.
 */
#include "app/start_up.h"

#include <QFile>
#include <QFileInfo>

#include "mainwindow/dialogs.h"
#include "mainwindow/main_window.h"
#include "mainwindow/widgets/path_bytes.h"
#include "mainwindow/widgets/text_conversion.h"
#include "merge/merge_setup.h"
#include "version/version.h"
#include "window_model/window_files.h"

namespace {

// The open dialog's caption: once one file is chosen, which one, and that one more is needed;
// when the same file comes back, that it is chosen already.
QString ChooserTitle(const std::vector<std::string>& files, bool again) {
  if (files.empty()) return QStringLiteral("KorMerge - Select file(s) to merge");
  const QString name = QFileInfo(FromPath(files.front())).fileName();
  return again ? QStringLiteral("KorMerge - %1 is chosen already: select another file to merge")
                     .arg(name)
               : QStringLiteral("KorMerge - %1 chosen: select one more file to merge").arg(name);
}

// Shows the open dialog until two distinct files are chosen or the user cancels.
std::vector<std::string> ChooseRecordings(Dialogs& dialogs, platform::FileSystem& fs) {
  std::vector<std::string> files;
  bool again = false;
  // The loop runs until kMinimumRecordings distinct files are chosen. A single cancel ends it with
  // whatever was chosen so far, which may be nothing.
  while (files.size() < kMinimumRecordings) {
    const FileChoice choice = dialogs.ChooseFilesToMerge(nullptr, ChooserTitle(files, again));
    if (!choice.accepted) break;
    const size_t before = files.size();
    // AddDistinctFile keeps only paths not yet in files. When nothing is added, again makes the
    // next title say that the file is chosen already.
    for (const QString& path : choice.paths) AddDistinctFile(files, PathBytes(path, fs), fs);
    again = files.size() == before;
  }
  return files;
}

StartUpRequest Requesting(StartUpRequest::Action action) {
  StartUpRequest request;
  request.action = action;
  return request;
}

StartUpRequest UsageError(const QString& error) {
  StartUpRequest request = Requesting(StartUpRequest::Action::kUsageError);
  request.error = error;
  return request;
}

}  // namespace

StartUpRequest ReadArguments(const QStringList& arguments) {
  StartUpRequest request;
  bool options = true;
  // Starts at 1 to skip the program name.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // After "--", every argument is a file name, even one that starts with a dash.
    if (options && argument == QLatin1String("--")) {
      options = false;
    } else if (options &&
               (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
      return Requesting(StartUpRequest::Action::kHelp);
    } else if (options && argument == QLatin1String("--version")) {
      return Requesting(StartUpRequest::Action::kVersion);
    } else if (options && argument == QLatin1String("--folder")) {
      // A --folder given as the last argument has no folder to take.
      if (i + 1 == arguments.size()) {
        return UsageError(
            QStringLiteral("kormerge: --folder needs a folder (see kormerge --help)"));
      }
      request.action = StartUpRequest::Action::kFolder;
      // Advancing i consumes the folder, so it is never read as a file; a later --folder replaces
      // an earlier one.
      request.folder = QFile::encodeName(arguments[++i]).toStdString();
    } else if (options && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
      return UsageError(
          QStringLiteral("kormerge: unknown option %1 (see kormerge --help)").arg(argument));
    } else {
      // Once --folder has been seen, any later file name is a usage error.
      if (request.action == StartUpRequest::Action::kFolder) {
        return UsageError(
            QStringLiteral("kormerge: --folder takes no recordings (see kormerge --help)"));
      }
      // encodeName gives the name's bytes in the system's file name encoding, the form the
      // recordings are later opened by.
      request.files.push_back(QFile::encodeName(argument).toStdString());
    }
  }
  return request;
}

QString HelpText() {
  return QStringLiteral(
      "Usage: kormerge [FILE...]\n"
      "       kormerge --folder DIR\n"
      "Joins consecutive recordings (.tsd) of one subject into one, in a window.\n"
      "With FILEs the window opens with them loaded; without, it asks for them first.\n"
      "      --folder DIR  show the sessions of DIR's recordings, grouped by subject, to merge\n"
      "                    each at once\n"
      "  -h, --help     print this help and exit\n"
      "      --version  print the version and exit\n"
      "kormerge-cli does the same from the command line.\n");
}

QString VersionText() {
  return QStringLiteral("kormerge %1\n").arg(QString::fromLatin1(kKorMergeVersion));
}

std::unique_ptr<MainWindow> OpenWindow(const StartUpRequest& request, Dialogs& dialogs,
                                       platform::FileSystem& files) {
  auto window = std::make_unique<MainWindow>(dialogs, files);
  // A folder request never asks for files. Otherwise an empty list of files asks for them through
  // the dialog.
  if (request.action == StartUpRequest::Action::kFolder) {
    window->ShowFolder(request.folder);
  } else {
    window->Open(request.files.empty() ? ChooseRecordings(dialogs, files) : request.files);
  }
  return window;
}
