#include <QApplication>

#include "app/kormerge_app.h"
#include "app/qt_dialogs.h"
#include "mainwindow/program_icon.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kormerge"));
  QApplication::setDesktopFileName(QStringLiteral("kormerge"));
  QApplication::setWindowIcon(ProgramIcon());
  QtDialogs dialogs;
  CKorMergeApp app(dialogs);
  app.InitInstance(QApplication::arguments());
  return 0;
}
