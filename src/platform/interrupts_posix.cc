#include "platform/interrupts.h"

#include <signal.h>
#include <string.h>

#include <csignal>
#include <iterator>

#include "platform/exit_status.h"

namespace platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t received = 0;
InterruptScope::Handler handler = nullptr;
void* handler_context = nullptr;
// How each signal was handled before, put back afterwards.
struct sigaction previous[std::size(kSignals)];

void OnSignal(int signal) {
  if (received != 0) {
    // Asked twice: go now, the way the signal would have ended us.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  received = signal;
  if (handler != nullptr) handler(handler_context);
}

}  // namespace

InterruptScope::InterruptScope(Handler on_interrupt, void* context) {
  received = 0;
  handler = on_interrupt;
  handler_context = context;
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read waiting for an answer returns
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], nullptr, &previous[i]);
    // Ignored when we started (nohup, a shell's background job): whoever started us meant it.
    if (previous[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kSignals[i], &action, nullptr);
  }
}

InterruptScope::~InterruptScope() {
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
  handler = nullptr;
  handler_context = nullptr;
}

Interrupt InterruptScope::Received() const {
  return received;
}

void SetUpInterrupts() {
  // A reader that has gone makes a write fail with EPIPE, and a write past the file size limit
  // with EFBIG, reported as any failed write is, instead of ending the program silently.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

std::string InterruptName(Interrupt interrupt) {
  const char* name = ::sigabbrev_np(interrupt);
  return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(interrupt);
}

int InterruptExitCode(Interrupt interrupt) {
  return kExitSignalBase + interrupt;
}

}  // namespace platform
