#pragma once

#include <QString>
#include <string>

class QLineEdit;

// Where a merge whose earliest recording is `earliest` writes an output named `name`, as an
// absolute path: a relative name goes into the earliest recording's folder, never into the
// folder the program was started in. Empty and blank names stay as they are, to be refused.
std::string ResolveOutputPath(const std::string& name, const std::string& earliest);

// The proposed output for a merge whose earliest recording is `earliest`: its name with
// "_merged", or, when a file has that name already (the output of an earlier try), the first
// free one of "_merged-2", "_merged-3", ...
std::string FreeOutputPath(const std::string& earliest);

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
  // Forgets the name, the user's choice included, so that the next proposal is taken.
  void Forget();

 private:
  void Show(const std::string& bytes);

  QLineEdit& edit_;
  std::string bytes_;  // what shown_ stands for
  QString shown_;
  bool proposed_ = false;
};
