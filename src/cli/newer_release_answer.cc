#include "cli/newer_release_answer.h"

#include <unistd.h>

#include <cctype>
#include <iostream>

#include "platform/abort_retry_ignore.h"

namespace {

platform::Answer AskOnStandardInput(const std::string& text) {
  for (;;) {
    std::cerr << "\n" << text << "\n[A]bort, [R]etry, [I]gnore? " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return platform::Answer::kAbort;
    const char first = line.empty() ? ' ' : static_cast<char>(std::tolower(line[0]));
    if (first == 'a') return platform::Answer::kAbort;
    if (first == 'r') return platform::Answer::kRetry;
    if (first == 'i') return platform::Answer::kIgnore;
  }
}

}  // namespace

void InstallNewerReleaseAnswer(const std::string& choice) {
  if (choice == "ask" || (choice.empty() && ::isatty(STDIN_FILENO))) {
    platform::SetAbortRetryIgnoreHandler(&AskOnStandardInput);
  } else if (choice == "ignore") {
    platform::SetAbortRetryIgnoreHandler(
        [](const std::string&) { return platform::Answer::kIgnore; });
  } else {
    platform::SetAbortRetryIgnoreHandler(
        [](const std::string&) { return platform::Answer::kAbort; });
  }
}
