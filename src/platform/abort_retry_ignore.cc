#include "platform/abort_retry_ignore.h"

namespace platform {

namespace {

AbortRetryIgnoreHandler& CurrentHandler() {
  static AbortRetryIgnoreHandler handler;
  return handler;
}

}  // namespace

Answer AskAbortRetryIgnore(const std::string& text) {
  const AbortRetryIgnoreHandler& handler = CurrentHandler();
  // Without anyone to ask, going on with data of an unknown release is not ours to decide.
  return handler ? handler(text) : Answer::kAbort;
}

AbortRetryIgnoreHandler SetAbortRetryIgnoreHandler(AbortRetryIgnoreHandler handler) {
  AbortRetryIgnoreHandler previous = std::move(CurrentHandler());
  CurrentHandler() = std::move(handler);
  return previous;
}

}  // namespace platform
