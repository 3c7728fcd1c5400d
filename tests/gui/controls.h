#pragma once

#include <QWidget>
#include <QtGlobal>

#include "mainwindow/control_ids.h"

// The control `id` of `dialog`, never null: without it a test cannot go on, so a missing control
// (or one of another type) ends the test program with a message that names it.
template <typename Widget>
Widget* Control(const QWidget& dialog, ControlId id) {
  Widget* control = FindControl<Widget>(dialog, id);
  if (!control) {
    qFatal("%s has no control %d of type %s", dialog.metaObject()->className(), int(id),
           Widget::staticMetaObject.className());
  }
  return control;
}
