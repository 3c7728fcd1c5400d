/*
 * Checks the abort/retry/ignore prompt: with no handler installed the answer is abort, and an
 * installed handler gets the question's text and its answer is passed back unchanged.
 */
#include "platform/abort_retry_ignore.h"

#include <gtest/gtest.h>

namespace {

using platform::Answer;

TEST(AskAbortRetryIgnore, AbortsWithoutAHandler) {
  platform::SetAbortRetryIgnoreHandler(nullptr);
  EXPECT_EQ(platform::AskAbortRetryIgnore("newer release"), Answer::kAbort);
}

TEST(AskAbortRetryIgnore, AsksTheInstalledHandler) {
  std::string asked;
  platform::SetAbortRetryIgnoreHandler([&asked](const std::string& text) {
    asked = text;
    return Answer::kIgnore;
  });
  EXPECT_EQ(platform::AskAbortRetryIgnore("go on?"), Answer::kIgnore);
  EXPECT_EQ(asked, "go on?");

  // Setting nullptr hands back the handler it replaces; that handler still answers when called
  // directly, while asking now falls back to abort.
  platform::AbortRetryIgnoreHandler previous = platform::SetAbortRetryIgnoreHandler(nullptr);
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous("again"), Answer::kIgnore);
  EXPECT_EQ(platform::AskAbortRetryIgnore("go on?"), Answer::kAbort);
}

}  // namespace
