#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <initializer_list>

namespace platform {

namespace {

bool IsClosed(int fd) {
  return ::_get_osfhandle(fd) < 0;
}

bool IsConsole(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), &mode) != 0;
}

}  // namespace

ClosedStandardStreams OpenClosedStandardStreams() {
  const ClosedStandardStreams closed{IsClosed(0), IsClosed(1), IsClosed(2)};
  bool console = false;
  for (const int fd : {1, 2}) {
    if (IsClosed(fd)) continue;
    if (IsConsole(fd)) {
      console = true;
    } else {
      // The C library's text mode would turn every LF into CRLF in a file or a pipe.
      ::_setmode(fd, _O_BINARY);
    }
  }
  // Names and texts are UTF-8 throughout; the console's code page would show other characters.
  if (console) ::SetConsoleOutputCP(CP_UTF8);
  return closed;
}

int WriteStandardOutput(const void* data, size_t count) {
  const auto* next = static_cast<const char*>(data);
  while (count > 0) {
    const unsigned chunk = count > INT_MAX / 2 ? INT_MAX / 2 : static_cast<unsigned>(count);
    const int n = ::_write(1, next, chunk);
    if (n <= 0) return n < 0 ? errno : EIO;
    next += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace platform
