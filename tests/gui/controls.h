#pragma once

#include <QWidget>
#include <QtGlobal>

#include "mainwindow/control_names.h"

// The control named `name` in `dialog`, never null: without it a test cannot go on, so a missing
// control (or one of another type) ends the test program with a message that names it.
template <typename Widget>
Widget* Control(const QWidget& dialog, const char* name) {
  Widget* control = FindControl<Widget>(dialog, name);
  if (!control) {
    qFatal("%s has no control %s of type %s", dialog.metaObject()->className(), name,
           Widget::staticMetaObject.className());
  }
  return control;
}
