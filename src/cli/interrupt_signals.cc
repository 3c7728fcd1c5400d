#include "cli/interrupt_signals.h"

#include <signal.h>

#include <csignal>

#include "merge/stop_request.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t received = 0;
StopRequest* target = nullptr;

void OnSignal(int signal) {
  if (received != 0) {
    // Asked twice: go now, the way the signal would have ended us.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  received = signal;
  if (target != nullptr) target->Request(StopReason::kInterrupted);
}

}  // namespace

InterruptSignals::InterruptSignals(StopRequest& stop) {
  target = &stop;
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read waiting for an answer returns
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

InterruptSignals::~InterruptSignals() {
  for (const int signal : kSignals) ::signal(signal, SIG_DFL);
  target = nullptr;
}

int InterruptSignals::Received() const {
  return received;
}
