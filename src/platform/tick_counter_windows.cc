#include "platform/tick_counter.h"

#include <windows.h>

namespace platform {

uint32_t TickCount() {
  // Milliseconds since the system started, from the clock the recorder's own ticks come from.
  return static_cast<uint32_t>(::GetTickCount64());
}

}  // namespace platform
