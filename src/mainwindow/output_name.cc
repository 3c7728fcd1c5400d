#include "mainwindow/output_name.h"

#include <QLineEdit>

#include "mainwindow/text_conversion.h"

void OutputName::Propose(const std::string& bytes) {
  if (ChosenByUser()) return;
  proposed_ = true;
  Show(bytes);
}

void OutputName::Choose(const std::string& bytes) {
  proposed_ = false;
  Show(bytes);
}

std::string OutputName::Bytes() const {
  return edit_.text() == shown_ ? bytes_ : ToPath(edit_.text());
}

bool OutputName::ChosenByUser() const {
  if (edit_.text().isEmpty()) return false;
  return !proposed_ || edit_.text() != shown_;
}

void OutputName::Show(const std::string& bytes) {
  bytes_ = bytes;
  shown_ = FromPath(bytes);
  edit_.setText(shown_);
}
