#include "platform/process.h"

#include <windows.h>

#include "platform/wide_text.h"

// The C library's own splitting of the wide command line, the one it does for `argv`, so that
// quotes and backslashes mean the same in both.
namespace {
struct StartupInfo {
  int new_mode;
};
}  // namespace
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                              int expand_wildcards, StartupInfo* startup_info);

namespace platform {

CommandLine::CommandLine(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo startup{0};
  if (__wgetmainargs(&count, &wide, &environment, 0, &startup) == 0 && wide != nullptr) {
    for (int i = 0; i < count; ++i) arguments_.push_back(Utf8FromWide(wide[i]));
  } else {
    arguments_.assign(argv, argv + argc);
  }
  for (std::string& argument : arguments_) pointers_.push_back(argument.data());
  pointers_.push_back(nullptr);
}

unsigned long ProcessId() {
  return ::GetCurrentProcessId();
}

}  // namespace platform
