#pragma once

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QString;
class StatusLine;

// What the progress of a merge drives in the window: the activity log, the status line and the
// progress bar, and nothing else of it.
class ProgressView {
 public:
  // Adds `line` at the end of the log, wherever the user clicked or selected in it. A line
  // break inside `line` starts a new log line.
  virtual void AddLogLine(const QString& line) = 0;
  virtual void SetStatus(const QString& text) = 0;
  virtual void SetProgress(int position) = 0;
  // Beside the bar: which file of how many ("File 2 of 3").
  virtual void SetFile(const QString& text) = 0;

 protected:
  ~ProgressView() = default;
};

// The view on the window's own log, status line and progress bar.
class ProgressWidgets final : public ProgressView {
 public:
  ProgressWidgets(QPlainTextEdit& log, StatusLine& status, QProgressBar& progress, QLabel& file)
      : log_(log), status_(status), progress_(progress), file_(file) {}

  void AddLogLine(const QString& line) override;
  void SetStatus(const QString& text) override;
  void SetProgress(int position) override;
  void SetFile(const QString& text) override;

 private:
  QPlainTextEdit& log_;
  StatusLine& status_;
  QProgressBar& progress_;
  QLabel& file_;
};
