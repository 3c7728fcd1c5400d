#include <QApplication>

#include "app/kormerge_app.h"
#include "app/qt_dialogs.h"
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
  CKorMergeApp app(dialogs);
  app.InitInstance(QApplication::arguments());
  return 0;
}
