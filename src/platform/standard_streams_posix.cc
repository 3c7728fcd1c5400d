/*
 * Fills closed descriptors 0, 1 and 2 at startup, and writes standard output through WriteAll.
 */
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/write_all.h"

namespace platform {

namespace {

bool IsClosed(int fd) {
  // Only EBADF counts as closed; any other failure of F_GETFD leaves the descriptor treated as
  // open.
  return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

// Opens `path` onto descriptor `fd`, which is free; the lowest free number is taken first.
void OpenOnto(int fd, const char* path, int flags) {
  int opened = ::open(path, flags);
  // If the device cannot be opened, /dev/null stands in; if that fails too, the number stays
  // closed.
  if (opened < 0) opened = ::open("/dev/null", flags);
  // The lowest free number is normally fd itself, so dup2 runs only when open landed elsewhere.
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

}  // namespace

ClosedStandardStreams OpenClosedStandardStreams() {
  // All three are checked before any is opened, so each open fills its own number.
  ClosedStandardStreams closed{IsClosed(0), IsClosed(1), IsClosed(2)};
  if (closed.input) OpenOnto(0, "/dev/null", O_RDONLY);
  if (closed.output) OpenOnto(1, "/dev/full", O_WRONLY);
  if (closed.error) OpenOnto(2, "/dev/null", O_WRONLY);
  return closed;
}

int WriteStandardOutput(const void* data, size_t count) {
  return WriteAll(STDOUT_FILENO, data, count);
}

}  // namespace platform
