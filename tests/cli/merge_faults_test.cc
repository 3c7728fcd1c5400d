// kormerge-cli merge when the system fails it: the file size limit, a full disk, an input that
// shrinks while it is read, an unreadable input, an output that cannot be created. Each run
// must say what failed, give the operating system's reason on a line of its own, exit with the
// documented code and leave the inputs as they were.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "merge/merge_messages.h"
#include "platform/native_path.h"
#include "samples/recording_builder.h"
#include "support/denied_file.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;

constexpr int kMergeFailed = 1;
constexpr int kLoadFailed = 2;

// The line after "kormerge-cli merge: FAILED: ...": the operating system's reason.
std::string ReasonLine(const std::string& err) {
  const std::vector<std::string> lines = test_support::Lines(err);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("kormerge-cli merge: FAILED: ", 0) == 0) return lines[i + 1];
  }
  return "(no reason line in: " + err + ")";
}

// One recording an hour after the other, `kib` KiB each, mostly data of channel "EEG".
struct Recording {
  std::string path;
  std::string bytes;
  std::vector<uint64_t> packet_ends;  // offsets just after each data packet
};

Recording WriteRecording(const std::string& path, int hour, size_t kib, uint32_t release = 5) {
  RecordingBuilder builder;
  const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, hour, 0, 0);
  builder.Release(release).StartTime(start).Channel({"EEG", "uV", 4, 0x8000});
  builder.Start(1000, start);
  Recording recording{path, {}, {}};
  while (builder.Offset() < kib * 1024) {
    builder.Data(0, 2000);
    recording.packet_ends.push_back(builder.Offset());
  }
  builder.Summary({1000 + 3600000, MakeTimeStamp(2012, 6, 20, hour, 59, 0), 1, 1, 0});
  builder.WriteFile(path);
  recording.bytes = test_support::ReadText(path);
  return recording;
}

class MergeFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      inputs_.push_back(
          WriteRecording(scratch_.Path("part" + std::to_string(i + 1) + ".tsd"), 9 + i, 200));
    }
  }
  std::vector<std::string> MergeArguments(const std::string& output) const {
    std::vector<std::string> arguments = {"merge", "-q", "-o", output};
    for (const Recording& input : inputs_) arguments.push_back(input.path);
    return arguments;
  }
  void ExpectInputsUnchanged() const {
    for (const Recording& input : inputs_) {
      EXPECT_TRUE(test_support::ReadText(input.path) == input.bytes) << input.path << " changed";
    }
  }
  // The output of a merge that nothing disturbs.
  std::string GoodOutput() {
    const std::string output = scratch_.Path("good.tsd");
    const test_support::ProcessResult merged = RunCli(MergeArguments(output));
    EXPECT_EQ(merged.exit_code, 0) << merged.err;
    return test_support::ReadText(output);
  }

  test_support::TempDir scratch_;
  std::vector<Recording> inputs_;
};

TEST_F(MergeFaultsTest, FileSizeLimitEndsTheRunWithItsReason) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file size limit per process";
#else
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
  const std::string good = GoodOutput();
  const std::string output = scratch_.Path("limited.tsd");
  constexpr size_t kLimit = 300000;
  ASSERT_GT(good.size(), kLimit);
  std::vector<std::string> arguments = {"--fsize=" + std::to_string(kLimit), KORMERGE_CLI_PATH};
  for (const std::string& argument : MergeArguments(output)) arguments.push_back(argument);

  // Without ignoring SIGXFSZ the kernel would kill the tool (exit code -1 here).
  const test_support::ProcessResult result =
      test_support::RunProcess("/usr/bin/prlimit", arguments);
  EXPECT_EQ(result.exit_code, kMergeFailed) << result.err;
  // The output could not be written: the error names it, not the input being read then.
  EXPECT_THAT(result.err, HasSubstr("FAILED: " + output + ": " + kCouldntWriteOutput));
  EXPECT_EQ(ReasonLine(result.err), std::string("kormerge-cli merge: ") + std::strerror(EFBIG));
  // What reached the disk is the merge up to the limit, nothing else, and without its trailer
  // it keeps its own name: nothing under the output's name looks like a merged recording.
  const std::string staged = output + ".kormerge-partial";
  EXPECT_THAT(result.err, HasSubstr("kormerge-cli merge: the incomplete output is in " + staged +
                                    ": it breaks off where the writing failed and must not be "
                                    "used as a recording\n"));
  EXPECT_FALSE(std::filesystem::exists(output));
  const std::string written = test_support::ReadText(staged);
  EXPECT_LE(written.size(), kLimit);
  EXPECT_EQ(written, good.substr(0, written.size()));
  ExpectInputsUnchanged();
#endif
}

TEST_F(MergeFaultsTest, FullDiskEndsTheRunWithItsReason) {
#ifdef _WIN32
  GTEST_SKIP() << "fills a private tmpfs, which only Linux mounts";
#endif
  // A 256 KiB tmpfs, mounted in a private mount namespace so that nobody else sees it.
  const std::string disk = scratch_.Path("disk");
  std::filesystem::create_directory(disk);
  const std::string mount = "mount -t tmpfs -o size=256k kormerge-test " + disk;
  const test_support::ProcessResult probe =
      test_support::RunProcess("/usr/bin/unshare", {"-m", "sh", "-c", mount});
  if (probe.exit_code != 0) GTEST_SKIP() << "no private tmpfs here: " << probe.err;

  std::string command = mount + " && exec \"$0\" \"$@\"";
  std::vector<std::string> arguments = {"-m", "sh", "-c", command, KORMERGE_CLI_PATH};
  for (const std::string& argument : MergeArguments(disk + "/out.tsd")) {
    arguments.push_back(argument);
  }
  const test_support::ProcessResult result =
      test_support::RunProcess("/usr/bin/unshare", arguments);
  EXPECT_EQ(result.exit_code, kMergeFailed) << result.err;
  EXPECT_THAT(result.err, HasSubstr(std::string(": ") + kCouldntWriteOutput));
  EXPECT_EQ(ReasonLine(result.err), std::string("kormerge-cli merge: ") + std::strerror(ENOSPC));
  EXPECT_THAT(result.err, HasSubstr("the incomplete output is in " + disk +
                                    "/out.tsd.kormerge-partial: it "
                                    "breaks off where the writing failed"));
  ExpectInputsUnchanged();
}

// The second input, 3 MiB and of a newer recorder release, is cut while the tool waits for the
// answer to the notice, after it has read the first MiB: on a packet boundary (which looks
// like a normal end) and inside a packet.
TEST_F(MergeFaultsTest, InputThatShrinksWhileReadFails) {
  struct Case {
    const char* name;
    uint64_t cut_after_boundary;
    std::string text;
  };
  const Case cases[] = {
      {"on a packet boundary", 0, kInputShrank},
      {"inside a packet", 10, "unexpected end of file; packet incomplete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Recording later = WriteRecording(scratch_.Path(std::string("newer-") + c.name + ".tsd"),
                                           10, 3072, 0x00010A00);
    uint64_t cut = 0;
    for (uint64_t end : later.packet_ends) {
      if (end >= (uint64_t{2} << 20)) {
        cut = end + c.cut_after_boundary;
        break;
      }
    }
    ASSERT_NE(cut, 0u);
    const std::string output = scratch_.Path(std::string("out-") + c.name + ".tsd");
    // A pipe as standard input, so that the test can act while the tool waits for the answer.
    test_support::ChildProcess run(
        KORMERGE_CLI_PATH,
        {"merge", "-q", "--newer-release=ask", "-o", output, inputs_[0].path, later.path},
        test_support::ChildProcess::Input::kPipe);
    ASSERT_TRUE(run.WaitForError("[I]gnore?"));
    std::filesystem::resize_file(platform::NativePath(later.path), cut);
    run.WriteInputAndClose("i\n");
    const test_support::ProcessResult result = run.Wait();
    EXPECT_EQ(result.exit_code, kMergeFailed) << result.err;
    EXPECT_THAT(result.err, HasSubstr("FAILED: " + later.path + ": " + c.text));
    const std::string written = test_support::ReadText(output);
    EXPECT_THAT(written,
                HasSubstr(std::string(kFailedMergeTrailerStart) + later.path + ": " + c.text));
    EXPECT_THAT(written, ::testing::EndsWith("\n"));
    EXPECT_EQ(test_support::ReadText(inputs_[0].path), inputs_[0].bytes);
  }
}

TEST_F(MergeFaultsTest, UnreadableInputIsNamedWithItsReason) {
  const std::string& closed = inputs_[1].path;
#ifdef _WIN32
  // Another program holds it open without sharing it.
  std::optional<test_support::ScopedDeniedFile> held(closed);
  ASSERT_TRUE(held->Ok());
  auto run = [](const std::vector<std::string>& arguments) { return RunCli(arguments); };
#else
  // Everyone may enter and write the folder; only the one input is closed to its reader.
  ASSERT_EQ(chmod(scratch_.Root().c_str(), 0777), 0);
  for (const Recording& input : inputs_) ASSERT_EQ(chmod(input.path.c_str(), 0644), 0);
  ASSERT_EQ(chmod(closed.c_str(), 0), 0);
  if (const std::string why = WhyModesCannotBeTested(inputs_[0].path); !why.empty()) {
    GTEST_SKIP() << why;
  }

  auto run = [](const std::vector<std::string>& arguments) {
    return RunCliUnprivileged(arguments);
  };
#endif
  const std::string denied = "Access to " + closed + " was denied.";
  // Loading fails first: a file that does not load is a usage error, nothing is merged.
  const std::string output = scratch_.Path("out.tsd");
  const test_support::ProcessResult loaded = run(MergeArguments(output));
  EXPECT_EQ(loaded.exit_code, kLoadFailed) << loaded.err;
  EXPECT_THAT(loaded.err, HasSubstr(denied));
  EXPECT_FALSE(std::filesystem::exists(output));

  // Straight to the engine: the run fails on that file with the system's words.
  std::vector<std::string> raw = {
      "merge", "-q", "--raw", "--channels", "EEG", "-o", scratch_.Path("raw.tsd")};
  for (const Recording& input : inputs_) raw.push_back(input.path);
  const test_support::ProcessResult merged = run(raw);
  EXPECT_EQ(merged.exit_code, kMergeFailed) << merged.err;
  EXPECT_THAT(merged.err, HasSubstr("FAILED: " + denied));
  EXPECT_EQ(ReasonLine(merged.err), std::string("kormerge-cli merge: ") + std::strerror(EACCES));
#ifdef _WIN32
  held.reset();
#else
  ASSERT_EQ(chmod(closed.c_str(), 0644), 0);
#endif
  ExpectInputsUnchanged();
}

TEST_F(MergeFaultsTest, OutputThatCannotBeCreatedIsNamedWithItsReason) {
  const std::string missing = scratch_.Path("no-such-folder/out.tsd");
  const test_support::ProcessResult result = RunCli(MergeArguments(missing));
  EXPECT_EQ(result.exit_code, kMergeFailed) << result.err;
  EXPECT_THAT(result.err, HasSubstr("kormerge-cli merge: FAILED: " + missing +
                                    ": Aborted: output folder does not exist: " +
                                    scratch_.Path("no-such-folder") + "\n"));
  EXPECT_EQ(ReasonLine(result.err), std::string("kormerge-cli merge: ") + std::strerror(ENOENT));
  ExpectInputsUnchanged();
}

// A folder given as the output is refused before anything is read, with one message.
TEST_F(MergeFaultsTest, FolderAsOutputIsAUsageError) {
  const test_support::ProcessResult result = RunCli(MergeArguments(scratch_.Root()));
  EXPECT_EQ(result.exit_code, kLoadFailed) << result.err;
  EXPECT_EQ(result.err, "kormerge-cli merge: " + scratch_.Root() +
                            ": output file is a folder; give the name of a file to create\n");
  EXPECT_TRUE(std::filesystem::is_directory(scratch_.Root()));
  ExpectInputsUnchanged();
}

}  // namespace
