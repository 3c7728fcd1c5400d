#pragma once

#include <functional>
#include <string>

namespace platform {

enum class Answer { kAbort, kRetry, kIgnore };

// The modal question with Abort, Retry and Ignore; the window shows a message box, the
// command-line tool asks on the terminal or answers from its options, tests script it.
using AbortRetryIgnoreHandler = std::function<Answer(const std::string& text)>;

Answer AskAbortRetryIgnore(const std::string& text);

// Installs `handler` (an empty one restores the default, which answers Abort); returns the
// previous handler.
AbortRetryIgnoreHandler SetAbortRetryIgnoreHandler(AbortRetryIgnoreHandler handler);

}  // namespace platform
