/*
 * Runs a program as a child process for tests. Its input is a pipe or the null device, and its
 * output and error go to temporary capture files that can be read while it runs and after it ends.
 * Windows and POSIX builds define the same ChildProcess methods over their own process calls. Wait
 * closes the input, reaps the child and reads both captures, and on POSIX it also hands the result
 * to KeepJsonReport once. The destructor kills and reaps any child not waited for, and
 * WaitForError polls the error capture.
 */
#include "support/run_process.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/files.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/exit_status.h"
#include "platform/wide_text.h"
#include "support/temp_dir.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/exit_status.h"
#include "support/files.h"
#include "support/json_reports.h"

// Declared so posix_spawn can pass this program's environment on to the child unchanged.
extern char** environ;
#endif

namespace test_support {

#ifdef _WIN32

namespace {

// The program's own console, which its children share, so that a CTRL_C_EVENT reaches them
// (a program that Wine starts has none that takes events). This program lets the event pass.
BOOL WINAPI LetPass(DWORD) {
  // Returning TRUE marks the event as handled, so the CTRL_C_EVENT that Interrupt sends to the
  // whole console does not end this program too.
  return TRUE;
}

void HaveOwnConsole() {
  // The static makes the console swap happen on the first call only, before any child is started.
  static const bool done = [] {
    ::FreeConsole();
    ::AllocConsole();
    ::SetConsoleCtrlHandler(&LetPass, TRUE);
    return true;
  }();
  (void)done;
}

// One argument as the C library of the child splits its command line again.
std::wstring Quoted(const std::wstring& argument) {
  // An empty argument must be quoted, or the child would see no argument at all.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  for (auto it = argument.begin();; ++it) {
    size_t backslashes = 0;
    while (it != argument.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == argument.end()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    quoted.append(*it == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted.push_back(*it);
  }
  return quoted + L'"';
}

HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // The handle is inheritable so CreateProcessW can hand it to the child, and the share flags let
  // this program read a capture file while the child still holds it open.
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// A file that takes one output stream of the child.
class ChildProcess::CaptureFile {
 public:
  // Each capture lives in its own temporary folder, which is removed with the CaptureFile.
  CaptureFile() : path_(folder_.Path("capture")) {
    handle_ = Inheritable(platform::WideFromUtf8(path_), GENERIC_WRITE, CREATE_ALWAYS);
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path_);
  }
  ~CaptureFile() { ::CloseHandle(handle_); }
  HANDLE Handle() const { return handle_; }
  std::string Contents() const { return ReadText(path_); }

 private:
  TempDir folder_;
  std::string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           Input input)
    : out_(std::make_unique<CaptureFile>()), err_(std::make_unique<CaptureFile>()) {
  HaveOwnConsole();
  HANDLE child_input = INVALID_HANDLE_VALUE;
  if (input == Input::kPipe) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&child_input, &write_end, &inherit, 0)) throw std::runtime_error("pipe");
    ::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    input_ = write_end;
  } else {
    child_input = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  }
  std::wstring command_line = Quoted(platform::WideFromUtf8(program));
  for (const std::string& argument : arguments) {
    command_line += L" " + Quoted(platform::WideFromUtf8(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_input;
  startup.hStdOutput = out_->Handle();
  startup.hStdError = err_->Handle();
  PROCESS_INFORMATION started{};
  const BOOL spawned =
      ::CreateProcessW(platform::WideFromUtf8(program).c_str(), command_line.data(), nullptr,
                       nullptr, TRUE, 0, nullptr, nullptr, &startup, &started);
  ::CloseHandle(child_input);
  if (!spawned) throw std::runtime_error("cannot run " + program);
  ::CloseHandle(started.hThread);
  process_ = started.hProcess;
}

ChildProcess::~ChildProcess() {
  if (input_ != nullptr) ::CloseHandle(input_);
  if (process_ != nullptr) {
    if (!exited_) {
      ::TerminateProcess(process_, 1);
      ::WaitForSingleObject(process_, INFINITE);
    }
    ::CloseHandle(process_);
  }
}

bool ChildProcess::HasEnded() {
  // A zero timeout makes this a check that never blocks.
  return ::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

void ChildProcess::WriteInputAndClose(const std::string& text) {
  if (input_ == nullptr) throw std::logic_error("the child's input is not a pipe");
  DWORD written = 0;
  const BOOL ok =
      ::WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(input_);
  input_ = nullptr;
  if (!ok || written != text.size()) throw std::runtime_error("short write");
}

void ChildProcess::Interrupt() const {
  ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

void ChildProcess::Kill() const {
  ::TerminateProcess(process_, 1);
}

ProcessResult ChildProcess::Wait() {
  // Closing the input first lets a child that reads to the end of its input finish instead of
  // blocking forever.
  if (input_ != nullptr) {
    ::CloseHandle(input_);
    input_ = nullptr;
  }
  ::WaitForSingleObject(process_, INFINITE);
  exited_ = true;
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  ProcessResult result;
  result.exit_code = static_cast<int>(code);
  result.out = out_->Contents();
  result.err = err_->Contents();
  return result;
}

const char* const kInterruptName = "CTRL_C_EVENT";
const int kInterruptExitCode = kExitInterrupted;

#else

// A file that takes one output stream of the child.
class ChildProcess::CaptureFile {
 public:
  CaptureFile() : path_(TempFolder() + "/kormerge-capture-XXXXXX") {
    // mkstemp replaces the XXXXXX inside path_ in place, so path_ names the created file
    // afterwards.
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) throw std::runtime_error("cannot create " + path_);
  }
  ~CaptureFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string Contents() const { return ReadText(path_); }

 private:
  static std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  std::string path_;
  int fd_ = -1;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           Input input)
    : out_(std::make_unique<CaptureFile>()), err_(std::make_unique<CaptureFile>()) {
  // The full command line is kept for KeepJsonReport in Wait.
  command_line_.push_back(program);
  command_line_.insert(command_line_.end(), arguments.begin(), arguments.end());
  int pipe_fds[2] = {-1, -1};
  // Close-on-exec keeps both pipe ends out of the child. Only the read end reaches it, through the
  // dup2 onto stdin, which does not copy the flag.
  if (input == Input::kPipe && pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input == Input::kPipe) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  } else {
    // Without a pipe the child reads /dev/null, so any read of its input ends at once.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out_->fd(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_->fd(), STDERR_FILENO);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // posix_spawn takes program as a path and does not search PATH; argv[0] is that same path.
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (input == Input::kPipe) {
    close(pipe_fds[0]);
    // The parent keeps only the write end, which WriteInputAndClose or Wait closes.
    input_ = pipe_fds[1];
  }
  if (spawned != 0) throw std::runtime_error("cannot run " + program);
}

ChildProcess::~ChildProcess() {
  if (input_ >= 0) close(input_);
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    // Reaping after SIGKILL leaves no finished child behind.
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::HasEnded() {
  // A WNOHANG reap stores the status in status_, because the child cannot be reaped a second time;
  // Wait then uses that status and does not call waitpid again.
  if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return exited_;
}

void ChildProcess::WriteInputAndClose(const std::string& text) {
  if (input_ < 0) throw std::logic_error("the child's input is not a pipe");
  // A single write: text larger than the pipe's buffer blocks until the child reads it. A failed
  // write returns -1, which also counts as short.
  const ssize_t written = write(input_, text.data(), text.size());
  close(input_);
  input_ = -1;
  if (written != static_cast<ssize_t>(text.size())) throw std::runtime_error("short write");
}

void ChildProcess::Interrupt() const {
  Signal(SIGINT);
}

void ChildProcess::Kill() const {
  Signal(SIGKILL);
}

void ChildProcess::Signal(int signal) const {
  kill(pid_, signal);
}

ProcessResult ChildProcess::Wait() {
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
  // Waiting is retried when a signal interrupts it, and skipped when HasEnded has already reaped
  // the child.
  while (!exited_ && waitpid(pid_, &status_, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost a child process");
  }
  exited_ = true;
  const int status = status_;
  ProcessResult result;
  // A child ended by a signal gets exit code -1 and that signal's number; one that exits normally
  // gets signal 0.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = out_->Contents();
  result.err = err_->Contents();
  // reported_ keeps a second Wait from storing the same report twice.
  if (!reported_) KeepJsonReport(command_line_, result);
  reported_ = true;
  return result;
}

const char* const kInterruptName = "SIGINT";
const int kInterruptExitCode = kExitSignalBase + SIGINT;

#endif

std::string ChildProcess::ErrorSoFar() const {
  // The capture is read by path, so it shows what the child has written so far while it runs.
  return err_->Contents();
}

bool ChildProcess::WaitForError(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ErrorSoFar().find(text) != std::string::npos) return true;
    // A child that has ended will never write it.
    if (HasEnded()) return ErrorSoFar().find(text) != std::string::npos;
    // Polling every 5 ms, a 100 ms timeout makes about 20 checks before giving up.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
  // The temporary ChildProcess is destroyed after Wait, so nothing is left running.
  return ChildProcess(program, arguments).Wait();
}

}  // namespace test_support
