#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cli/programs.h"
#include "support/temp_dir.h"

// Three one-minute sample recordings of one subject (seed kSeed), written once for every test
// of a suite, and a scratch folder of each test's own.
template <int kSeed>
class SampleSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    samples_ = new test_support::TempDir;
    const test_support::ProcessResult written = RunSamples(
        {samples_->Root(), "--files", "3", "--minutes", "1", "--seed", std::to_string(kSeed)});
    ASSERT_EQ(written.exit_code, 0) << written.err;
  }
  static void TearDownTestSuite() {
    delete samples_;
    samples_ = nullptr;
  }
  static const std::string& SamplesDir() { return samples_->Root(); }
  // The n-th recording (1 to 3) in time.
  static std::string Part(int n) {
    return samples_->Path("subject01_part" + std::to_string(n) + ".tsd");
  }

  test_support::TempDir scratch_;

 private:
  static inline test_support::TempDir* samples_ = nullptr;
};
