#pragma once

namespace platform {

// The answers of the modal question with Abort, Retry and Ignore.
enum class Answer { kAbort, kRetry, kIgnore };

}  // namespace platform
