#include "support/run_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/files.h"
#include "support/json_reports.h"

extern char** environ;

namespace test_support {

// A file that takes one output stream of the child.
class ChildProcess::CaptureFile {
 public:
  CaptureFile() : path_(TempFolder() + "/kormerge-capture-XXXXXX") {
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
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  std::string path_;
  int fd_ = -1;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           Input input)
    : out_(std::make_unique<CaptureFile>()), err_(std::make_unique<CaptureFile>()) {
  command_line_.push_back(program);
  command_line_.insert(command_line_.end(), arguments.begin(), arguments.end());
  int pipe_fds[2] = {-1, -1};
  if (input == Input::kPipe && pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input == Input::kPipe) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out_->fd(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_->fd(), STDERR_FILENO);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (input == Input::kPipe) {
    close(pipe_fds[0]);
    input_ = pipe_fds[1];
  }
  if (spawned != 0) throw std::runtime_error("cannot run " + program);
}

ChildProcess::~ChildProcess() {
  if (input_ >= 0) close(input_);
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string ChildProcess::ErrorSoFar() const {
  return err_->Contents();
}

bool ChildProcess::WaitForError(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ErrorSoFar().find(text) != std::string::npos) return true;
    // A child that has ended will never write it.
    if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    if (exited_) return ErrorSoFar().find(text) != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void ChildProcess::WriteInputAndClose(const std::string& text) {
  if (input_ < 0) throw std::logic_error("the child's input is not a pipe");
  const ssize_t written = write(input_, text.data(), text.size());
  close(input_);
  input_ = -1;
  if (written != static_cast<ssize_t>(text.size())) throw std::runtime_error("short write");
}

void ChildProcess::Signal(int signal) const {
  kill(pid_, signal);
}

ProcessResult ChildProcess::Wait() {
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
  while (!exited_ && waitpid(pid_, &status_, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost a child process");
  }
  exited_ = true;
  const int status = status_;
  ProcessResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = out_->Contents();
  result.err = err_->Contents();
  if (!reported_) KeepJsonReport(command_line_, result);
  reported_ = true;
  return result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
  return ChildProcess(program, arguments).Wait();
}

}  // namespace test_support
