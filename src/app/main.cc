/*
 * Runs the window program: standard streams are reopened before Qt starts, the application gets
 * its name and icon, and the command line is read into a request. Help, version and usage errors
 * print and end the program at once. A window or folder request builds the main window, which may
 * ask for recordings first, and then runs Qt's event loop until the window closes.
 */
#include <QApplication>
#include <cstdio>

#include "app/qt_dialogs.h"
#include "app/start_up.h"
#include "mainwindow/main_window.h"
#include "mainwindow/widgets/program_icon.h"
#include "platform/file_system.h"
#include "platform/standard_streams.h"

int main(int argc, char* argv[]) {
  // Before Qt opens anything: a closed descriptor would be taken by the first file opened.
  platform::OpenClosedStandardStreams();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kormerge"));
  QApplication::setDesktopFileName(QStringLiteral("kormerge"));
  QApplication::setWindowIcon(ProgramIcon());
  const StartUpRequest request = ReadArguments(QApplication::arguments());
  switch (request.action) {
    case StartUpRequest::Action::kHelp:
      std::fputs(HelpText().toLocal8Bit().constData(), stdout);
      // A failed flush turns into exit status 1, so a zero status means the text was written.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case StartUpRequest::Action::kVersion:
      std::fputs(VersionText().toLocal8Bit().constData(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case StartUpRequest::Action::kUsageError:
      std::fprintf(stderr, "%s\n", request.error.toLocal8Bit().constData());
      // Status 2 tells a usage error apart from status 1 for failed output.
      return 2;
    case StartUpRequest::Action::kWindow:
    case StartUpRequest::Action::kFolder:
      break;
  }
  QtDialogs dialogs;
  const std::unique_ptr<MainWindow> window =
      OpenWindow(request, dialogs, platform::DefaultFileSystem());
  window->show();
  return QApplication::exec();
}
