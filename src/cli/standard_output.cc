#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/exit_codes.h"

int FinishStandardOutput(int exit_code, bool output_was_closed) {
  errno = 0;
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (std::cout && flushed && !std::ferror(stdout)) return exit_code;
  const char* reason = output_was_closed ? "it is closed"
                       : error != 0      ? std::strerror(error)
                                         : "write error";
  std::cerr << "kormerge-cli: cannot write to standard output: " << reason << "\n";
  return exit_code == kExitDone ? kExitFailed : exit_code;
}
