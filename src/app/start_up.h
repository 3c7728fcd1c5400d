#pragma once

#include <QStringList>

class Dialogs;

// The program from start to end: asks for the recordings to merge, then runs the main window on
// them. `arguments` are the program's arguments that Qt left, the program name first:
// `--folder DIR` shows the groups of DIR's recordings instead (mainwindow/folder_view.h); any
// other argument ends the program at once.
void RunKorMerge(const QStringList& arguments, Dialogs& dialogs);
