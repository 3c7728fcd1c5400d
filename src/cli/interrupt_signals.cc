#include "cli/interrupt_signals.h"

#include <signal.h>

#include <csignal>
#include <iterator>

#include "merge/stop_request.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t received = 0;
StopRequest* target = nullptr;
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
  if (target != nullptr) target->Request(StopReason::kInterrupted);
}

}  // namespace

InterruptSignals::InterruptSignals(StopRequest& stop) {
  target = &stop;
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

InterruptSignals::~InterruptSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
  target = nullptr;
}

int InterruptSignals::Received() const {
  return received;
}
