#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
  int exit_code = -1;  // -1 when the program did not exit normally (on Windows: its exit status)
  int signal = 0;      // the signal that ended it, 0 when it exited (always 0 on Windows)
  std::string out;
  std::string err;
};

// A program started with arguments, its standard output and error going to files (never pipes,
// so that a chatty child cannot block), and standard input empty or a pipe that the test
// writes. Killed when it is dropped before it has been waited for.
class ChildProcess {
 public:
  enum class Input { kEmpty, kPipe };

  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               Input input = Input::kEmpty);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // What it has written to standard error so far.
  std::string ErrorSoFar() const;
  // Waits until standard error holds `text`; false after `timeout` or when the child ended
  // without writing it.
  bool WaitForError(const std::string& text,
                    std::chrono::milliseconds timeout = std::chrono::minutes(1));
  // Writes `text` to the input pipe, then closes it.
  void WriteInputAndClose(const std::string& text);
  // What Ctrl+C in a terminal sends: SIGINT on POSIX, a CTRL_C_EVENT on Windows (to every
  // process of this program's console, which is its own and ignores the event).
  void Interrupt() const;
  // Ends it at once, as SIGKILL does (TerminateProcess on Windows).
  void Kill() const;
#ifndef _WIN32
  void Signal(int signal) const;
  int Pid() const {
    return pid_;
  }
#endif
  // Its exit and what it wrote; a JSON report of kormerge-cli is kept for the schema check
  // (support/json_reports.h).
  ProcessResult Wait();

 private:
  class CaptureFile;
  // Whether the child has ended (without waiting; on POSIX, reaping it).
  bool HasEnded();
  std::vector<std::string> command_line_;
  std::unique_ptr<CaptureFile> out_;
  std::unique_ptr<CaptureFile> err_;
#ifdef _WIN32
  void* process_ = nullptr;  // HANDLE
  void* input_ = nullptr;    // HANDLE of the pipe's end that the test writes
#else
  int pid_ = -1;
  int input_ = -1;
#endif
  bool exited_ = false;
  bool reported_ = false;
  int status_ = 0;
};

// How a run that Interrupt() stopped ends: the name the program gives the interrupt, and its
// exit status (platform/exit_status.h).
extern const char* const kInterruptName;
extern const int kInterruptExitCode;

// Runs `program` with `arguments`, standard input empty, and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace test_support
