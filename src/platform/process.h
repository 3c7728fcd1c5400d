#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's arguments as UTF-8, as every name is held inside the program. On Windows they
// are read from the wide command line: the `argv` that main receives holds them in the ANSI
// code page, where "prüfung_1.tsd" may come out as another name or none.
class CommandLine {
 public:
  CommandLine(int argc, char** argv);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  int Count() const { return static_cast<int>(arguments_.size()); }
  // argv-style: Count() strings, then a null pointer.
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> arguments_;
  std::vector<char*> pointers_;
};

// This process's number, to tell its files from another run's.
unsigned long ProcessId();

}  // namespace platform
