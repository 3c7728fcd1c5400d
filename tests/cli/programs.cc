/*
 * Starts the two programs under test from their built paths, and lets a test run as root still see
 * file modes at work. On POSIX, RunCliUnprivileged and WhyModesCannotBeTested both use AsNobody,
 * which puts setpriv options for user and group 65534, with no extra groups, before the command. A
 * test asks WhyModesCannotBeTested first and skips when it returns text.
 */
#include "cli/programs.h"

#ifndef _WIN32
#include <unistd.h>
#endif

test_support::ProcessResult RunCli(const std::vector<std::string>& arguments) {
  return test_support::RunProcess(KORMERGE_CLI_PATH, arguments);
}

test_support::ProcessResult RunSamples(const std::vector<std::string>& arguments) {
  return test_support::RunProcess(KORMERGE_SAMPLES_PATH, arguments);
}

#ifdef _WIN32

// Windows has no file modes: its tests of denied access hold a file open without sharing it.
test_support::ProcessResult RunCliUnprivileged(const std::vector<std::string>& arguments) {
  return RunCli(arguments);
}

std::string WhyModesCannotBeTested(const std::string&) {
  return "Windows has no file modes";
}

#else

namespace {

std::vector<std::string> AsNobody(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
  return arguments;
}

}  // namespace

test_support::ProcessResult RunCliUnprivileged(const std::vector<std::string>& arguments) {
  // A user other than root is already bound by file modes, so the program runs as it is.
  if (::geteuid() != 0) return RunCli(arguments);
  std::vector<std::string> command = {KORMERGE_CLI_PATH};
  // setpriv takes the program path as its first argument after its own options, then the arguments
  // meant for that program.
  command.insert(command.end(), arguments.begin(), arguments.end());
  return test_support::RunProcess("/usr/bin/setpriv", AsNobody(command));
}

std::string WhyModesCannotBeTested(const std::string& readable) {
  if (::geteuid() != 0) return "";
  if (::access("/usr/bin/setpriv", X_OK) != 0) {
    return "running as root without setpriv: permissions cannot be tested";
  }
  // Runs test -r as that same dropped user, so a path that user cannot reach is found before a
  // test relies on it.
  if (test_support::RunProcess("/usr/bin/setpriv", AsNobody({"/usr/bin/test", "-r", readable}))
          .exit_code != 0) {
    return "nobody cannot read " + readable + " (a private TMPDIR?)";
  }
  return "";
}

#endif
