#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "cli/programs.h"
#include "support/temp_dir.h"

// Three one-minute sample recordings of one subject (seed kSeed), shared by every test of a
// suite, and a scratch folder of each test's own. Under ctest, which runs each test in a program
// of its own, a fixture of the whole run writes them once per seed into
// $KORMERGE_SAMPLE_RECORDINGS/seed<kSeed> (tests/cli/CMakeLists.txt); run by hand, the program
// writes its own, once for the suite. Tests never write into that folder: others read it at the
// same time.
template <int kSeed>
class SampleSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (const char* shared = std::getenv("KORMERGE_SAMPLE_RECORDINGS")) {
      folder_ = std::string(shared) + "/seed" + std::to_string(kSeed);
    } else {
      samples_ = std::make_unique<test_support::TempDir>();
      folder_ = samples_->Root();
      const test_support::ProcessResult written =
          RunSamples({folder_, "--files", "3", "--minutes", "1", "--seed", std::to_string(kSeed)});
      ASSERT_EQ(written.exit_code, 0) << written.err;
    }
  }
  // Checked for each test, not once for the suite: a failure there only skips the tests.
  void SetUp() override {
    for (int n = 1; n <= 3; ++n) {
      ASSERT_TRUE(std::filesystem::is_regular_file(Part(n)))
          << Part(n) << ": is seed " << kSeed << " among the seeds that tests/cli/CMakeLists.txt"
          << " writes?";
    }
  }
  static void TearDownTestSuite() { samples_.reset(); }
  static const std::string& SamplesDir() { return folder_; }
  // The n-th recording (1 to 3) in time.
  static std::string Part(int n) {
    return folder_ + "/subject01_part" + std::to_string(n) + ".tsd";
  }

  test_support::TempDir scratch_;

 private:
  static inline std::unique_ptr<test_support::TempDir> samples_;  // when this program wrote them
  static inline std::string folder_;
};
