/*
 * Show keeps the given bytes while the edit still shows their text; once the text is edited, Bytes
 * converts what was typed.
 */
#include "mainwindow/recordings/output_edit.h"

#include <QLineEdit>
#include <utility>

#include "mainwindow/widgets/text_conversion.h"

void OutputEdit::Show(const std::string& bytes) {
  if (bytes == Bytes()) return;
  bytes_ = bytes;
  shown_ = FromPath(bytes);
  // While setText runs, Showing returns true, so a textChanged handler can skip the program's own
  // change.
  showing_ = true;
  edit_.setText(shown_);
  showing_ = false;
}

std::string OutputEdit::Bytes() const {
  return edit_.text() == shown_ ? bytes_ : ToPath(edit_.text());
}
