/*
 * Decides how the merge answers the notice about a newer recorder release: it either asks on
 * standard input or returns the fixed answer chosen by --newer-release.
 */
#include "cli/newer_release_answer.h"

#include <cctype>
#include <iostream>

#include "cli/terminal_text.h"
#include "merge/merge_messages.h"
#include "platform/terminal.h"

namespace {

platform::Answer AskOnStandardInput(const NewerReleaseQuestion& question) {
  for (;;) {
    // The file's name escaped, the question's own line breaks kept.
    std::cerr << "\n"
              << NewerReleaseQuestionText(Escaped(question.path), question.release)
              << "\n[A]bort, [R]etry, [I]gnore? " << std::flush;
    std::string line;
    // End of input or a read error answers Abort, so a closed input can never loop forever.
    if (!std::getline(std::cin, line)) return platform::Answer::kAbort;
    // Only the first character counts, in either case. An empty line or any other letter shows the
    // question again.
    const char first = line.empty() ? ' ' : static_cast<char>(std::tolower(line[0]));
    if (first == 'a') return platform::Answer::kAbort;
    if (first == 'r') return platform::Answer::kRetry;
    if (first == 'i') return platform::Answer::kIgnore;
  }
}

}  // namespace

NewerReleaseAnswerer NewerReleaseAnswerFor(const std::string& choice) {
  const bool asked = choice == "ask";
  // "ask" always asks. An empty choice asks only when standard input is a terminal.
  if (asked || (choice.empty() && platform::IsTerminal(platform::StandardStream::kInput))) {
    return &AskOnStandardInput;
  }
  // Any choice other than "ignore" that reaches this point aborts, including an empty choice with
  // no terminal.
  const platform::Answer answer =
      choice == "ignore" ? platform::Answer::kIgnore : platform::Answer::kAbort;
  return [answer](const NewerReleaseQuestion&) { return answer; };
}

std::optional<platform::Answer> AnswerGivenInAdvance(const std::string& choice) {
  if (choice == "abort") return platform::Answer::kAbort;
  if (choice == "ignore") return platform::Answer::kIgnore;
  // "ask" and an empty choice give no answer in advance, so the question has to be answered when
  // it comes up.
  return std::nullopt;
}
