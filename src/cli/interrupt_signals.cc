/*
 * Hands the interrupt scope a plain callback that asks the given StopRequest to stop as
 * interrupted.
 */
#include "cli/interrupt_signals.h"

#include "merge/stop_request.h"

namespace {

void RequestStop(void* stop) noexcept {
  static_cast<StopRequest*>(stop)->Request(StopReason::kInterrupted);
}

}  // namespace

InterruptSignals::InterruptSignals(StopRequest& stop) : scope_(&RequestStop, &stop) {}
