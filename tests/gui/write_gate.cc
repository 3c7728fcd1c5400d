// Holds back the writes of a merge's staged output until the test lets them through, so that a
// merge is surely still running when the real-window test stops it, without gigabytes of input.
// Preloaded (LD_PRELOAD) into the real program by real_window_test.sh: each write to a file named
// "*.kormerge-partial" first reads one byte from the FIFO that KORMERGE_TEST_WRITE_GATE names;
// "o" opens the gate for every write after it, any other byte lets one write through.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

std::atomic<bool> g_open{false};
int g_gate = -1;  // the FIFO, read only by the thread that writes the staged output

bool IsStagedOutput(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t size = ::readlink(link, target, sizeof target);
  return size > 0 && std::string_view(target, size_t(size)).ends_with(".kormerge-partial");
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto real = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
  const char* gate = std::getenv("KORMERGE_TEST_WRITE_GATE");
  if (gate != nullptr && !g_open && IsStagedOutput(fd)) {
    if (g_gate < 0) g_gate = ::open(gate, O_RDONLY);
    char pass = 'o';
    if (g_gate < 0 || ::read(g_gate, &pass, 1) != 1) pass = 'o';
    if (pass == 'o') g_open = true;
  }
  return real(fd, buffer, count);
}
