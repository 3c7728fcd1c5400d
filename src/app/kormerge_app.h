#pragma once

#include <QStringList>

class Dialogs;

// Start-up: asks for the recordings to merge and runs the main window on them.
class CKorMergeApp {
 public:
  explicit CKorMergeApp(Dialogs& dialogs) : dialogs_(dialogs) {}

  // `arguments` are the program's arguments that Qt left, the program name first. Any argument
  // ends the program at once. Returns false: the program ends when this returns.
  bool InitInstance(const QStringList& arguments);

 private:
  Dialogs& dialogs_;
};
