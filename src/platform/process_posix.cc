/*
 * Copies argv unchanged and reports the process number from getpid.
 */
#include "platform/process.h"

#include <unistd.h>

namespace platform {

CommandLine::CommandLine(int argc, char** argv) : arguments_(argv, argv + argc) {
  // Each stored pointer stays valid only while arguments_ is never resized after this loop.
  for (std::string& argument : arguments_) pointers_.push_back(argument.data());
  pointers_.push_back(nullptr);
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(::getpid());
}

}  // namespace platform
