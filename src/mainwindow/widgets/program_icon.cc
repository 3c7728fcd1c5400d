#include "mainwindow/widgets/program_icon.h"

QIcon ProgramIcon() {
  // resources/kormerge.svg, compiled into the program (src/mainwindow/CMakeLists.txt) and drawn
  // at whatever size is asked for by Qt's SVG icon engine.
  return QIcon(QStringLiteral(":/kormerge.svg"));
}
