#pragma once

#include <string>

namespace platform {

// An interrupt from outside the program, by its number: a signal on POSIX (SIGINT, SIGTERM,
// SIGHUP), a console control event on Windows (Ctrl+C, Ctrl+Break, the console closed, the user
// logging off, the system shutting down). 0 stands for none.
using Interrupt = int;

// While it lives, the first interrupt calls `on_interrupt(context)`, which must be safe in a
// signal handler (it runs in one on POSIX, on a thread of its own on Windows); a second ends the
// program at once, as the interrupt would have. Blocking reads of a terminal return, so that a
// question waiting for an answer is no shield. A signal ignored when the program started stays
// ignored. Only one lives at a time.
class InterruptScope {
 public:
  using Handler = void (*)(void* context) noexcept;

  InterruptScope(Handler on_interrupt, void* context);
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // The first interrupt received while it lived, 0 when none.
  Interrupt Received() const;
};

// Called first in main: what an interrupt does while no InterruptScope lives. On POSIX the
// signals keep their default action; on Windows an interrupt ends the program with
// InterruptExitCode (the default handler may end it with 0, as though all was done). Writes
// that fail are reported instead of ending the program (SIGPIPE, SIGXFSZ ignored).
void SetUpInterrupts();

// The interrupt's name: "SIGINT" on POSIX, "CTRL_C_EVENT" on Windows.
std::string InterruptName(Interrupt interrupt);

// The exit status of a run that an interrupt ended (platform/exit_status.h).
int InterruptExitCode(Interrupt interrupt);

}  // namespace platform
