// The words of a failed run, the same for the command line, the window and a batch.
#include "merge/failed_run_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "merge/merge_engine.h"

namespace {

using ::testing::ElementsAre;

MergeReport Report(const std::string& error, int system_error, const std::string& partial,
                   bool ends_with_error, const std::string& kept_at = "") {
  MergeReport report;
  report.error_text = error;
  report.system_error = system_error;
  report.partial_output = partial;
  report.partial_ends_with_error = ends_with_error;
  report.kept_at = kept_at;
  return report;
}

// Each case pairs a report and whether the partial output was removed with the one line expected.
// Across the cases, a nonzero system_error adds its strerror text in parentheses after the error.
// partial_ends_with_error picks between "ends with the error" and "breaks off where the writing
// failed". Removal replaces the location with "was removed". An empty partial_output adds nothing,
// even when kept_at is set.
TEST(FailedRunReportTest, SaysWhatIsTrueOfTheIncompleteOutput) {
  struct Case {
    const char* name;
    MergeReport report;
    bool removed;
    std::string one_line;
  };
  const std::string staged = "/d/out.tsd.kormerge-partial";
  // The expected text uses strerror rather than fixed words, because the C library decides how an
  // errno reads.
  const std::string full = std::strerror(ENOSPC);
  // In the kept-aside case, the error text itself already names the staged file, so the one line
  // is that error alone.
  const Case cases[] = {
      {"stopped, under the output's name", Report("stopped by the user", 0, "/d/out.tsd", true),
       false,
       "stopped by the user; the incomplete output is in /d/out.tsd: it ends with the error and "
       "must not be used as a recording"},
      {"a full disk: no error line at its end",
       Report("/d/out.tsd: ERROR: Couldn't write to output file", ENOSPC, staged, false, staged),
       false,
       "/d/out.tsd: ERROR: Couldn't write to output file (" + full +
           "); the incomplete output "
           "is in " +
           staged +
           ": it breaks off where the writing failed and must not be used as a "
           "recording"},
      {"removed by a batch that was stopped",
       Report("stopped by the user", 0, staged, true, staged), true,
       "stopped by the user; the incomplete output was removed"},
      {"the merged file kept aside, named by the error",
       Report("/d/out.tsd: Aborted: output file appeared during the merge; the merged recording "
              "is in " +
                  staged,
              0, "", false, staged),
       false,
       "/d/out.tsd: Aborted: output file appeared during the merge; the merged recording is in " +
           staged},
      {"nothing written", Report("/d/a.tsd was not found.", ENOENT, "", false), false,
       "/d/a.tsd was not found. (" + std::string(std::strerror(ENOENT)) + ")"},
  };
  // All cases share one assertion, so the trace names the case that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescribeFailedRun(c.report, c.removed).OneLine(), c.one_line);
  }
}

// Called without the removed flag, the output is described as still in place. With system_error 0
// there is no parenthesized suffix, so Lines() gives only the error and the output's sentence.
TEST(FailedRunReportTest, LinesLeaveOutWhatIsEmpty) {
  const FailedRunReport report =
      DescribeFailedRun(Report("stopped by the user", 0, "/d/out.tsd", true));
  EXPECT_THAT(report.Lines(),
              ElementsAre("stopped by the user",
                          "the incomplete output is in /d/out.tsd: it ends with the error and "
                          "must not be used as a recording"));
}

}  // namespace
