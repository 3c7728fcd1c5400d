#pragma once

#include <QDialog>
#include <QString>

class Dialogs;
class QLabel;

// The about box: what program and which build this is, and a way to its home page.
class AboutBox : public QDialog {
  Q_OBJECT

 public:
  AboutBox(QWidget* parent, Dialogs& dialogs);

 private:
  void OnHomePage();

  QLabel* info_;
  Dialogs& dialogs_;
};

// The lines of the about box: description, version, legal notice and the date of `buildDate`.
QString AboutText(const char* buildDate);
