#include "mainwindow/output_name.h"

#include <QLineEdit>

#include "mainwindow/text_conversion.h"

void OutputName::Propose(const std::string& bytes) {
  if (ChosenByUser()) return;
  m_proposed = true;
  Show(bytes);
}

void OutputName::Choose(const std::string& bytes) {
  m_proposed = false;
  Show(bytes);
}

std::string OutputName::Bytes() const {
  return m_edit.text() == m_shown ? m_bytes : ToPath(m_edit.text());
}

bool OutputName::ChosenByUser() const {
  if (m_edit.text().isEmpty()) return false;
  return !m_proposed || m_edit.text() != m_shown;
}

void OutputName::Show(const std::string& bytes) {
  m_bytes = bytes;
  m_shown = FromPath(bytes);
  m_edit.setText(m_shown);
}
