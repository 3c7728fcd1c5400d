#pragma once

#include <QString>
#include <string>

class QLineEdit;

// The output file name in its edit. A name the program proposes from a recording's path, or
// one chosen in a dialog, keeps its bytes (a file name need not be UTF-8) for as long as the
// edit shows it; a typed name is the bytes of what was typed.
class OutputName {
 public:
  explicit OutputName(QLineEdit& edit) : edit_(edit) {}

  // The program's proposal; it replaces the name only while the user has chosen none.
  void Propose(const std::string& bytes);
  // The user's choice from a dialog.
  void Choose(const std::string& bytes);
  std::string Bytes() const;
  // Whether the edit holds a name the user typed or chose, rather than the proposal.
  bool ChosenByUser() const;

 private:
  void Show(const std::string& bytes);

  QLineEdit& edit_;
  std::string bytes_;  // what shown_ stands for
  QString shown_;
  bool proposed_ = false;
};
