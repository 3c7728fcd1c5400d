#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// The about box: what program and which build this is.
class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent);

 private:
  QLabel* info_;
};

// The lines of the about box: description, version, legal notice and the date of `buildDate`.
QString AboutText(const char* buildDate);
