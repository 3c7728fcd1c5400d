// A merge of a few hundred MiB interrupted by signals (SIGINT, SIGTERM and SIGHUP; on Windows
// the console's Ctrl+C) ends as a failure with its trailer and exit 128 + the signal (on Windows
// 0xC000013A); a second signal, or SIGKILL, ends it at once, and then nothing is left under the
// output's name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <string.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli/programs.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

class InterruptionTest : public ::testing::Test {
 protected:
  // The two recordings of 150 MiB that every test merges, written once per run: under ctest,
  // which runs each test in a program of its own, by a fixture of the whole run that names their
  // folder in KORMERGE_INTERRUPTION_RECORDINGS (tests/cli/CMakeLists.txt); otherwise here, once
  // for all the tests of this program.
  static void SetUpTestSuite() {
    if (const char* written = std::getenv("KORMERGE_INTERRUPTION_RECORDINGS")) {
      folder_ = written;
    } else {
      samples_ = new test_support::TempDir;
      folder_ = samples_->Root();
      const test_support::ProcessResult result =
          RunSamples({folder_, "--files", "2", "--size-mib", "150", "--seed", "2"});
      ASSERT_EQ(result.exit_code, 0) << result.err;
    }
    for (const char* name : {"subject01_part1.tsd", "subject01_part2.tsd"}) {
      ASSERT_TRUE(std::filesystem::is_regular_file(Recording(name))) << Recording(name);
    }
  }
  static void TearDownTestSuite() {
    delete samples_;
    samples_ = nullptr;
  }

  static std::string Recording(const std::string& name) { return folder_ + "/" + name; }

  // Starts a merge of the two big recordings into `output`, logging to `log`.
  static std::unique_ptr<test_support::ChildProcess> StartMerge(const std::string& output,
                                                                const std::string& log) {
    return std::make_unique<test_support::ChildProcess>(
        KORMERGE_CLI_PATH, std::vector<std::string>{"merge", "-q", "--log", log, "-o", output,
                                                    Recording("subject01_part1.tsd"),
                                                    Recording("subject01_part2.tsd")});
  }
  // Waits until the staged output holds at least `bytes`; false when the run ended first.
  static bool WaitForStaged(const std::string& output, uint64_t bytes) {
    const std::string staged = output + ".kormerge-partial";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code missing;
      const auto size = std::filesystem::file_size(staged, missing);
      if (!missing && size >= bytes) return true;
      if (std::filesystem::exists(output)) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  static inline test_support::TempDir* samples_ = nullptr;  // when this program wrote them
  static inline std::string folder_;
  test_support::TempDir scratch_;
};

TEST_F(InterruptionTest, SignalEndsTheRunAsAFailureWithItsTrailer) {
  struct Interruption {
    std::string name;
    int exit_code;
    std::function<void(const test_support::ChildProcess&)> send;
  };
  std::vector<Interruption> interruptions = {
      {test_support::kInterruptName, test_support::kInterruptExitCode,
       [](const test_support::ChildProcess& run) { run.Interrupt(); }}};
#ifndef _WIN32
  for (const int signal : {SIGTERM, SIGHUP}) {
    interruptions.push_back(
        {std::string("SIG") + sigabbrev_np(signal), 128 + signal,
         [signal](const test_support::ChildProcess& run) { run.Signal(signal); }});
  }
#endif
  for (const Interruption& interruption : interruptions) {
    const std::string& name = interruption.name;
    SCOPED_TRACE(name);
    const std::string output = scratch_.Path(name + ".tsd");
    const std::string log = scratch_.Path(name + ".log");
    auto run = StartMerge(output, log);
    ASSERT_TRUE(WaitForStaged(output, 16 << 20));
    interruption.send(*run);
    const test_support::ProcessResult result = run->Wait();

    EXPECT_EQ(result.exit_code, interruption.exit_code) << result.err;
    EXPECT_THAT(result.err, HasSubstr("kormerge-cli merge: FAILED: interrupted\n"));
    EXPECT_THAT(result.err, HasSubstr("stopped by " + name + "\n"));
    EXPECT_THAT(test_support::ReadText(output), EndsWith("\nFATAL ERROR: interrupted\n"));
    EXPECT_FALSE(std::filesystem::exists(output + ".kormerge-partial"));
    const std::vector<std::string> lines = test_support::Lines(test_support::ReadText(log));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "interrupted");
    EXPECT_EQ(lines.back(), "FAILED!");
  }
}

// Started with SIGHUP ignored, as nohup starts it: the signal that was meant to pass by does.
TEST_F(InterruptionTest, SignalIgnoredAtStartStaysIgnored) {
#ifdef _WIN32
  GTEST_SKIP() << "starts the tool with SIGHUP ignored, through a POSIX shell";
#else
  const std::string output = scratch_.Path("nohup.tsd");
  test_support::ChildProcess run(
      "/bin/sh", {"-c", "trap '' HUP; exec \"$0\" \"$@\"", KORMERGE_CLI_PATH, "merge", "-q", "-o",
                  output, Recording("subject01_part1.tsd"), Recording("subject01_part2.tsd")});
  ASSERT_TRUE(WaitForStaged(output, 16 << 20));
  run.Signal(SIGHUP);
  const test_support::ProcessResult result = run.Wait();

  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("Merged 2 recordings"));
  EXPECT_THAT(test_support::ReadText(output), Not(HasSubstr("FATAL ERROR")));
#endif
}

// Two signals while the tool is held: the first asks it to stop, the second ends it at once.
TEST_F(InterruptionTest, SecondSignalEndsTheProgramAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "holds the tool with SIGSTOP between the two signals";
#else
  const std::string output = scratch_.Path("twice.tsd");
  auto run = StartMerge(output, scratch_.Path("twice.log"));
  ASSERT_TRUE(WaitForStaged(output, 16 << 20));
  run->Signal(SIGSTOP);
  run->Signal(SIGINT);
  run->Signal(SIGTERM);
  run->Signal(SIGCONT);
  const test_support::ProcessResult result = run->Wait();

  // Whichever of the two is handled second ends the program, by itself.
  EXPECT_TRUE(result.signal == SIGINT || result.signal == SIGTERM) << result.signal;
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_TRUE(std::filesystem::exists(output + ".kormerge-partial"));
#endif
}

TEST_F(InterruptionTest, KilledRunLeavesNothingUnderTheOutputName) {
  for (const uint64_t written : {uint64_t{0}, uint64_t{64} << 20, uint64_t{200} << 20}) {
    SCOPED_TRACE(written);
    const std::string output = scratch_.Path("killed-" + std::to_string(written) + ".tsd");
    auto run = StartMerge(output, scratch_.Path("killed.log"));
    ASSERT_TRUE(WaitForStaged(output, written));
    run->Kill();
    const test_support::ProcessResult result = run->Wait();
#ifndef _WIN32
    EXPECT_EQ(result.signal, SIGKILL);
#endif
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(std::filesystem::exists(output + ".kormerge-partial"));
  }
}

}  // namespace
