/*
 * Runs a program as a child process and captures its exit code and everything it writes.
 * RunProcess makes two CaptureFile temporaries and uses posix_spawn file actions to point the
 * child's standard output and error at them, with standard input read from /dev/null. It then
 * waits for the child and reads both files back. Each CaptureFile closes and deletes its file when
 * it goes out of scope, after the result has been built.
 */
#include "cli/run_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// A file that takes one output stream of the child; files, not pipes, so that a chatty child
// can never block on a full pipe.
class CaptureFile {
 public:
  // mkstemp replaces the trailing XXXXXX of path_ in place, so path_ is built first and passed as
  // writable data.
  CaptureFile() : path_(TempFolder() + "/kormerge-capture-XXXXXX") {
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) throw std::runtime_error("cannot create " + path_);
  }
  ~CaptureFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  std::string path_;
  int fd_ = -1;
};

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
  CaptureFile out;
  CaptureFile err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fd(), STDERR_FILENO);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn reports failure through its return value, not errno; a program that cannot be
  // started throws.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot run " + program);

  int status = 0;
  // waitpid is retried when a signal interrupts it (EINTR); any other failure throws.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost " + program);
  }
  ProcessResult result;
  // A child ended by a signal has no exit status, so it reports -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = out.Contents();
  result.err = err.Contents();
  return result;
}

ProcessResult RunCli(const std::vector<std::string>& arguments) {
  return RunProcess(KORMERGE_CLI_PATH, arguments);
}

ProcessResult RunSamples(const std::vector<std::string>& arguments) {
  return RunProcess(KORMERGE_SAMPLES_PATH, arguments);
}
