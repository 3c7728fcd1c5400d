#include "app/start_up.h"

#include <QFileInfo>
#include <string>
#include <vector>

#include "mainwindow/dialogs.h"
#include "mainwindow/folder_view.h"
#include "mainwindow/main_window.h"
#include "mainwindow/path_bytes.h"
#include "mainwindow/selected_files.h"
#include "mainwindow/text_conversion.h"
#include "merge/merge_setup.h"

namespace {

// The open dialog's caption: once one file is chosen, which one, and that one more is needed.
QString ChooserTitle(const std::vector<std::string>& files) {
  if (files.empty()) return QStringLiteral("KorMerge - Select file(s) to merge");
  return QStringLiteral("KorMerge - %1 chosen: select one more file to merge")
      .arg(QFileInfo(FromPath(files.front())).fileName());
}

// Shows the open dialog until two distinct files are chosen or the user cancels.
std::vector<std::string> ChooseRecordings(Dialogs& dialogs) {
  std::vector<std::string> files;
  while (files.size() < kMinimumRecordings) {
    const FileChoice choice = dialogs.ChooseFilesToMerge(nullptr, ChooserTitle(files));
    if (!choice.accepted) break;
    for (const QString& path : choice.paths) AddDistinctFile(files, PathBytes(path));
  }
  return files;
}

}  // namespace

void RunKorMerge(const QStringList& arguments, Dialogs& dialogs) {
  // `--folder DIR`: the groups of a folder's recordings, to merge at once.
  if (arguments.size() == 3 && arguments[1] == QStringLiteral("--folder")) {
    ShowFolder(PathBytes(arguments[2]), dialogs);
    return;
  }
  // A file named on the command line is never enough to merge.
  if (arguments.size() > 1) return;
  std::vector<std::string> fileList = ChooseRecordings(dialogs);
  if (fileList.size() < kMinimumRecordings) return;
  MainWindow window(&fileList, dialogs);
  dialogs.RunModal(window);
}
