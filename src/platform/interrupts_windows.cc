#include "platform/interrupts.h"

#include <windows.h>

#include <atomic>

#include "platform/exit_status.h"

namespace platform {

namespace {

// Console control events, numbered from 1 so that 0 stays "none".
Interrupt FromEvent(DWORD event) {
  return static_cast<Interrupt>(event) + 1;
}

std::atomic<Interrupt> received{0};
std::atomic<bool> scope_alive{false};
InterruptScope::Handler handler = nullptr;
void* handler_context = nullptr;
// Set while no scope lives, so that a closing console can wait for a run to end.
HANDLE no_scope = nullptr;

[[noreturn]] void EndNow() {
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(kExitInterrupted));
  for (;;) ::Sleep(INFINITE);
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  // Outside a run, or asked twice: go now, with the status an interrupted run has (never 0).
  if (!scope_alive.load()) EndNow();
  Interrupt expected = 0;
  if (!received.compare_exchange_strong(expected, FromEvent(event))) EndNow();
  if (handler != nullptr) handler(handler_context);
  // The system ends the process once this returns from a close, log-off or shutdown: the run
  // gets the few seconds the system allows to write its trailer first.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    ::WaitForSingleObject(no_scope, 4500);
  }
  return TRUE;
}

}  // namespace

InterruptScope::InterruptScope(Handler on_interrupt, void* context) {
  received = 0;
  handler = on_interrupt;
  handler_context = context;
  if (no_scope != nullptr) ::ResetEvent(no_scope);
  scope_alive = true;
}

InterruptScope::~InterruptScope() {
  scope_alive = false;
  handler = nullptr;
  handler_context = nullptr;
  if (no_scope != nullptr) ::SetEvent(no_scope);
}

Interrupt InterruptScope::Received() const {
  return received;
}

void SetUpInterrupts() {
  no_scope = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
  // Ctrl+C stays ignored when whoever started us made it so (a new process group).
  ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

std::string InterruptName(Interrupt interrupt) {
  switch (interrupt - 1) {
    case CTRL_C_EVENT:
      return "CTRL_C_EVENT";
    case CTRL_BREAK_EVENT:
      return "CTRL_BREAK_EVENT";
    case CTRL_CLOSE_EVENT:
      return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT:
      return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT:
      return "CTRL_SHUTDOWN_EVENT";
  }
  return "console event " + std::to_string(interrupt - 1);
}

int InterruptExitCode(Interrupt) {
  return kExitInterrupted;
}

}  // namespace platform
