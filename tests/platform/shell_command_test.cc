/*
 * Checks that paths become single shell words for the Windows or POSIX shell. Plain paths pass
 * unchanged, paths with spaces or quotes are quoted, and a leading dash gets a current-folder
 * prefix so it is not read as an option.
 */
#include "platform/shell_command.h"

#include <gtest/gtest.h>

namespace {

// A command shown to be copied must name the same file when pasted into the system's shell.
TEST(ShellQuotedPath, QuotesOnlyWhatTheShellWouldChange) {
  // On POSIX a single quote inside a word closes the quotes, adds an escaped quote, then reopens
  // them.
  const struct {
    const char* path;
    const char* word;
  } cases[] = {
#ifdef _WIN32
      {"C:\\data\\night.tsd", "C:\\data\\night.tsd"},
      {"D:/rec 1.tsd", "\"D:/rec 1.tsd\""},
      {"it's.tsd", "\"it's.tsd\""},
      {"-o.tsd", ".\\-o.tsd"},
      {"", "\"\""},
#else
      {"/data/night.tsd", "/data/night.tsd"}, {"/data/rec 1.tsd", "'/data/rec 1.tsd'"},
      {"it's.tsd", "'it'\\''s.tsd'"},         {"-o.tsd", "./-o.tsd"},
      {"C:\\x.tsd", "'C:\\x.tsd'"},           {"", "''"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ShellQuotedPath(c.path), c.word) << c.path;
}

TEST(RemoveFilesCommand, RemovesExactlyTheFilesNamed) {
#ifdef _WIN32
  EXPECT_EQ(platform::RemoveFilesCommand({"C:\\a.tsd", "-b c.tsd"}),
            "del C:\\a.tsd \".\\-b c.tsd\"");
#else
  // The -- ends rm's options, and the ./ prefix still guards the dash-led name.
  EXPECT_EQ(platform::RemoveFilesCommand({"/a.tsd", "-b c.tsd"}), "rm -- /a.tsd './-b c.tsd'");
#endif
}

}  // namespace
