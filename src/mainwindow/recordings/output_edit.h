#pragma once

#include <QString>
#include <string>

class QLineEdit;

// The output file name in its edit, as the window model holds it: the bytes of a name (which need
// not be UTF-8) stay as they were given for as long as the edit shows them; a typed name is the
// bytes of what was typed.
class OutputEdit {
 public:
  explicit OutputEdit(QLineEdit& edit) : edit_(edit) {}

  // Shows `bytes`, unless the edit shows them already: typing and the caret are not disturbed.
  void Show(const std::string& bytes);
  std::string Bytes() const;
  // While Show changes the text: the change is the program's, not the person's.
  bool Showing() const { return showing_; }

 private:
  QLineEdit& edit_;
  std::string bytes_;  // what shown_ stands for
  QString shown_;
  bool showing_ = false;
};
