// The JSON reports that tests get reach the schema check that ends a ctest run (JsonReports.*).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/sample_suite.h"
#include "support/files.h"

namespace {

using JsonReportsTest = SampleSuite<1>;

// However a test starts the program: a report that never reached the check would pass unseen.
TEST_F(JsonReportsTest, AreKeptForTheSchemaCheck) {
  const char* folder = std::getenv("KORMERGE_JSON_REPORTS");
  if (folder == nullptr) GTEST_SKIP() << "ctest sets KORMERGE_JSON_REPORTS";
  const test_support::ProcessResult direct = RunCli({"info", "--json", Part(1)});
  const test_support::ProcessResult through_shell = test_support::RunProcess(
      "/bin/sh", {"-c", "exec \"$@\"", "sh", KORMERGE_CLI_PATH, "check", "--json", Part(2)});
  for (const std::string& report : {direct.out, through_shell.out}) {
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      kept = kept || test_support::ReadText(entry.path().string()) == report;
    }
    EXPECT_TRUE(kept) << report;
  }
}

}  // namespace
