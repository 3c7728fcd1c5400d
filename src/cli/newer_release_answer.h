#pragma once

#include <functional>
#include <optional>
#include <string>

#include "merge/merge_observer.h"
#include "platform/abort_retry_ignore.h"

// Who answers the merge's question about a newer recorder release.
using NewerReleaseAnswerer = std::function<platform::Answer(const NewerReleaseQuestion&)>;

// The answer as --newer-release chooses it: "ask" (the question on standard error, the answer
// read from standard input), "abort", "ignore", or empty: ask when standard input is a terminal,
// otherwise abort.
NewerReleaseAnswerer NewerReleaseAnswerFor(const std::string& choice);

// The answer that `choice` gives without asking ("abort", "ignore"); none for "ask" or empty.
std::optional<platform::Answer> AnswerGivenInAdvance(const std::string& choice);
