/*
 * Default behaviour for the engine's reports. UpdatePosition throttles SetPosition through
 * m_lastPosition and m_lastTick, and Reset seeds both, so an unchanged 0 that follows it waits
 * more than 500 ms.
 */
#include "merge/progress_interface.h"

#include "merge/merge_messages.h"
#include "platform/tick_counter.h"

namespace {
constexpr uint32_t kRepeatAfterMs = 500;
}

void ProgressInterface::Reset() {
  m_lastPosition = 0;
  SetPosition(0);
  m_lastTick = platform::TickCount();
}

void ProgressInterface::ReportError(const char* text) {
  AddMessage(text, 0);
}

void ProgressInterface::Finish(bool failed) {
  if (failed) return;
  AddMessage(kReady, 0);
  SetPosition(100);
}

void ProgressInterface::UpdatePosition(int32_t position) {
  if (position == m_lastPosition &&
      static_cast<uint32_t>(platform::TickCount() - m_lastTick) <= kRepeatAfterMs) {
    return;
  }
  m_lastPosition = position;
  SetPosition(position);
  m_lastTick = platform::TickCount();
}
