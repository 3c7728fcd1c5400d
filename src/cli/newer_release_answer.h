#pragma once

#include <string>

// Installs the answer to the engine's newer-release question: "ask" (prompt on standard error,
// answer read from standard input), "abort", "ignore", or empty: ask when standard input is a
// terminal, otherwise abort.
void InstallNewerReleaseAnswer(const std::string& choice);
