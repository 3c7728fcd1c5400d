#pragma once

#include <QStringList>

class Dialogs;

// The program from start to end: asks for the recordings to merge, then runs the main window on
// them. `arguments` are the program's arguments that Qt left, the program name first; any
// argument ends the program at once.
void RunKorMerge(const QStringList& arguments, Dialogs& dialogs);
