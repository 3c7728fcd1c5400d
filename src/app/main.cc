#include <QApplication>

#include "app/qt_dialogs.h"
#include "app/start_up.h"
#include "mainwindow/program_icon.h"
#include "platform/standard_streams.h"

int main(int argc, char* argv[]) {
  // Before Qt opens anything: a closed descriptor would be taken by the first file opened.
  platform::OpenClosedStandardStreams();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kormerge"));
  QApplication::setDesktopFileName(QStringLiteral("kormerge"));
  QApplication::setWindowIcon(ProgramIcon());
  QtDialogs dialogs;
  RunKorMerge(QApplication::arguments(), dialogs);
  return 0;
}
