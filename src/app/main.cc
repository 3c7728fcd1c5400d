#include <QApplication>

#include "app/kormerge_app.h"
#include "app/program_icon.h"
#include "app/qt_dialogs.h"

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
