#include "cli/load_failures.h"

#include <ostream>

#include "cli/terminal_text.h"

void PrintLoadFailures(const std::vector<LoadFailure>& failures, std::ostream& err) {
  for (const LoadFailure& failure : failures) {
    // The reader gives no text only when it ran out of memory.
    err << Escaped(failure.error_text.empty() ? failure.path + ": could not be loaded"
                                              : failure.error_text)
        << '\n';
  }
}
