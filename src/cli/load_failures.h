#pragma once

#include <iosfwd>
#include <vector>

#include "recording/recording_set.h"

// One line per file that failed to load, on `err`: the reader's own error text, which names
// the file ("<path>: <reason>" or the platform's text, e.g. "<path> was not found.").
void PrintLoadFailures(const std::vector<LoadFailure>& failures, std::ostream& err);
