// kormerge-cli at its edges, as a careless or hostile caller meets them: the log pointed at a
// recording, closed or full standard streams, special files as inputs, stale inputs, names with
// commas and control characters. Every case checks the exit code, the message, what became of
// the output, and that every input is byte for byte what it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "cli/sample_suite.h"
#include "merge/default_output_path.h"
#include "merge/merge_messages.h"
#include "platform/native_path.h"
#include "samples/recording_builder.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

#ifdef _WIN32
// A device by its name: neither a file to read nor a place for a log.
constexpr char kDevice[] = "NUL";
constexpr char kEndlessDevice[] = "NUL";
#else
constexpr char kDevice[] = "/dev/null";
constexpr char kEndlessDevice[] = "/dev/zero";
#endif

using ::testing::EndsWith;
using ::testing::HasSubstr;

enum class Output { kNone, kReference, kFailed };

struct EdgeCase {
  std::string name;
  std::vector<std::string> arguments;  // after the program; "{out}" is the output path
  std::string redirect;                // shell redirections of the tool's streams, if any
  int exit_code;
  std::string message;  // a part of standard error
  Output output;
};

class EdgesTest : public SampleSuite<5> {
 protected:
  void SetUp() override {
    SampleSuite<5>::SetUp();
    if (HasFatalFailure()) return;
    for (int n = 1; n <= 3; ++n) inputs_.push_back(test_support::ReadText(Part(n)));
    reference_ = scratch_.Path("reference.tsd");
    const test_support::ProcessResult merged =
        RunCli({"merge", "-q", "-o", reference_, Part(1), Part(2), Part(3)});
    ASSERT_EQ(merged.exit_code, 0) << merged.err;
  }
  // Runs the tool through a shell, so that a case can close or redirect its streams (on
  // Windows, which has no such shell, straight; its cases redirect nothing).
  test_support::ProcessResult Run(const EdgeCase& c, const std::string& output) {
    std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" " + c.redirect,
                                          KORMERGE_CLI_PATH};
#ifdef _WIN32
    EXPECT_EQ(c.redirect, "") << "no shell to redirect the streams";
    arguments.clear();
#endif
    for (const std::string& argument : c.arguments) {
      arguments.push_back(argument == "{out}" ? output : argument);
    }
#ifdef _WIN32
    return test_support::RunProcess(KORMERGE_CLI_PATH, arguments);
#else
    return test_support::RunProcess("/bin/sh", arguments);
#endif
  }
  void ExpectInputsUnchanged() const {
    for (int n = 1; n <= 3; ++n) {
      EXPECT_TRUE(test_support::ReadText(Part(n)) == inputs_[n - 1]) << Part(n) << " changed";
    }
  }
  void Check(const EdgeCase& c) {
    SCOPED_TRACE(c.name);
    const std::string output = scratch_.Path("out-" + std::to_string(++runs_) + ".tsd");
    const test_support::ProcessResult result = Run(c, output);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_THAT(result.err, HasSubstr(c.message));
    switch (c.output) {
      case Output::kNone:
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_FALSE(std::filesystem::exists(output + ".kormerge-partial"));
        break;
      case Output::kReference:
        EXPECT_TRUE(test_support::ReadText(output) == test_support::ReadText(reference_));
        break;
      case Output::kFailed:
        EXPECT_THAT(test_support::ReadText(output), HasSubstr("\nFATAL ERROR: "));
        break;
    }
    ExpectInputsUnchanged();
  }
  // A small recording of its own, with the given channels and subject.
  std::string Recording(const std::string& name, int hour, const std::vector<std::string>& channels,
                        const std::string& subject = "SUBJ") {
    RecordingBuilder builder;
    const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, hour, 0, 0);
    builder.StartTime(start).Subject(subject);
    for (size_t i = 0; i < channels.size(); ++i) {
      builder.Channel({.name = channels[i], .index = static_cast<uint16_t>(0x8000 | i)});
    }
    builder.Start(0, start).Data(0, 4).Summary(
        {.tick = 60000, .stopTime = MakeTimeStamp(2012, 6, 20, hour, 1, 0)});
    const std::string path = scratch_.Path(name);
    builder.WriteFile(path);
    return path;
  }

  std::vector<std::string> inputs_;
  std::string reference_;
  int runs_ = 0;
};

std::vector<std::string> MergeOf(std::vector<std::string> extra, std::vector<std::string> files) {
  std::vector<std::string> arguments = {"merge", "-q", "-o", "{out}"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.insert(arguments.end(), files.begin(), files.end());
  return arguments;
}

TEST_F(EdgesTest, LogNeverNamesARecordingAndAFailingLogFailsTheRun) {
  // Another name of the first recording: a symbolic link, or where none can be made, a hard link.
  const std::string link = scratch_.Path("link-to-part1.tsd");
  if (!test_support::MakeSymbolicLink(Part(1), link)) {
    std::filesystem::create_hard_link(platform::NativePath(Part(1)), platform::NativePath(link));
  }
  const std::string out_elsewhere = scratch_.Path("out-1.tsd");      // the first case's output
  const std::string to_output = scratch_.Path("link-to-out-6.tsd");  // a dangling link
  const bool dangling = test_support::MakeSymbolicLink(scratch_.Path("out-6.tsd"), to_output);
  const std::string fifo = scratch_.Path("log.fifo");
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
  const std::string reference = test_support::ReadText(reference_);
  const std::vector<std::string> parts = {Part(3), Part(1), Part(2)};
  std::vector<EdgeCase> cases = {
      {"log is an input", MergeOf({"--log", Part(1)}, parts), "", 2, "is one of the recordings",
       Output::kNone},
      {"log is an input by a link", MergeOf({"--log", link}, parts), "", 2,
       "is one of the recordings", Output::kNone},
      {"log is the output", MergeOf({"--log", scratch_.Path("out-3.tsd")}, parts), "", 2,
       "is the output", Output::kNone},
      {"log is the output spelled otherwise",
       MergeOf({"--log", scratch_.Root() + "/./x/../out-4.tsd"}, parts), "", 2, "is the output",
       Output::kNone},
      {"empty log name", MergeOf({"--log", ""}, parts), "", 2, "--log: the log's name is empty",
       Output::kNone},
      // Where no link could be made, the log is a file of its own (and the run merges).
      {"log is a dangling link to the output", MergeOf({"--log", to_output}, parts), "",
       dangling ? 2 : 0, dangling ? "is the output" : "",
       dangling ? Output::kNone : Output::kReference},
      {"log is another recording", MergeOf({"--log", reference_}, parts), "", 2,
       "the log " + reference_ + " holds a recording", Output::kNone},
      {"log is a device", MergeOf({"--log", kDevice}, parts), "", 2,
       "the log " + std::string(kDevice) + " is not a regular file", Output::kNone},
      // A dry run opens no log, but must not promise a merge that its log would stop.
      {"dry run, log is an input", MergeOf({"--dry-run", "--log", link}, parts), "", 2,
       "is one of the recordings", Output::kNone},
      {"dry run, log is the default output",
       {"merge", "--dry-run", "--log", DefaultOutputPath(Part(1)), Part(1), Part(2)},
       "",
       2,
       "is the output",
       Output::kNone},
      {"dry run, log is another recording", MergeOf({"--dry-run", "--log", reference_}, parts), "",
       2, "holds a recording", Output::kNone},
      // The rule for the output's name: white space is no name, and "/" ends a folder's.
      {"blank log name", MergeOf({"--log", " "}, parts), "", 2,
       "--log: the log's name is only white space", Output::kNone},
      {"log name of a folder", MergeOf({"--log", scratch_.Root() + "/"}, parts), "", 2,
       "--log: the log's name ends with \"/\"", Output::kNone},
  };
#ifndef _WIN32
  // Refused at once, not waited on: a reader that never comes would block for ever.
  cases.push_back({"log is a FIFO", MergeOf({"--log", fifo}, parts), "", 2,
                   "the log " + fifo + " is not a regular file", Output::kNone});
  cases.push_back({"dry run, log is a FIFO", MergeOf({"--dry-run", "--log", fifo}, parts), "", 2,
                   "is not a regular file", Output::kNone});
#endif
  for (const EdgeCase& c : cases) Check(c);
  EXPECT_FALSE(std::filesystem::exists(out_elsewhere));
  EXPECT_TRUE(test_support::ReadText(reference_) == reference);
#ifndef _WIN32

  // A log that cannot take one more line (here at the file size limit) fails the run.
  const std::string full_log = scratch_.Path("full.log");
  test_support::WriteText(full_log, std::string(size_t{32} << 20, 'x'));
  const std::string output = scratch_.Path("out-of-full-log.tsd");
  const test_support::ProcessResult result = test_support::RunProcess(
      "/bin/sh", {"-c", "ulimit -f 65536 && exec \"$0\" \"$@\"", KORMERGE_CLI_PATH, "merge", "-q",
                  "--log", full_log, "-o", output, Part(3), Part(1), Part(2)});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_THAT(result.err, HasSubstr("cannot write the log " + full_log + ": File too large"));
  EXPECT_FALSE(std::filesystem::exists(output));
  ExpectInputsUnchanged();
#endif
}

// Neither exists yet: "o1.tsd" and "./o1.tsd" are still one name.
TEST_F(EdgesTest, LogAndOutputAreComparedWhereTheyLead) {
#ifdef _WIN32
  GTEST_SKIP() << "starts the tool in another folder through a POSIX shell";
#endif
  for (const std::string& log :
       {std::string("./o1.tsd"), scratch_.Path("o1.tsd"), std::string("x/../o1.tsd")}) {
    SCOPED_TRACE(log);
    const test_support::ProcessResult result =
        test_support::RunProcess("/bin/sh", {"-c", "cd \"$0\" && mkdir -p x && exec \"$@\"",
                                             scratch_.Root(), KORMERGE_CLI_PATH, "merge", "-q",
                                             "-o", "o1.tsd", "--log", log, Part(1), Part(2)});
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_THAT(result.err, HasSubstr("the log " + log + " is the output"));
    EXPECT_FALSE(std::filesystem::exists(scratch_.Path("o1.tsd")));
  }
}

TEST_F(EdgesTest, StandardStreamsThatAreClosedOrFull) {
#ifdef _WIN32
  GTEST_SKIP() << "closes and fills the tool's streams through a POSIX shell (Windows has no "
                  "/dev/full)";
#endif
  const std::vector<std::string> parts = {Part(3), Part(1), Part(2)};
  const EdgeCase cases[] = {
      // The warning must not land in the merged file, which would take descriptor 2.
      {"standard error closed", MergeOf({}, parts), "2>&-", 0, "", Output::kReference},
      {"standard input closed", MergeOf({}, parts), "<&-", 0, "", Output::kReference},
      {"merge, output full", MergeOf({}, parts), ">/dev/full", 1,
       "cannot write to standard output: No space left on device", Output::kReference},
      {"info, output full",
       {"info", "--json", Part(1)},
       ">/dev/full",
       1,
       "cannot write to standard output: No space left on device",
       Output::kNone},
      {"info, output closed",
       {"info", Part(1)},
       ">&-",
       1,
       "cannot write to standard output: it is closed",
       Output::kNone},
      {"help, output full",
       {"--help"},
       ">/dev/full",
       1,
       "cannot write to standard output",
       Output::kNone},
      {"version, output closed",
       {"--version"},
       ">&-",
       1,
       "cannot write to standard output",
       Output::kNone},
  };
  for (const EdgeCase& c : cases) Check(c);
}

TEST_F(EdgesTest, InputsThatAreNotWholeRecordingsOrNotFilesAtAll) {
  const std::string fifo = scratch_.Path("fifo.tsd");
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
  std::string cut = inputs_[1].substr(0, inputs_[1].size() - KorSummary::kSize);
  const std::string cut_path = scratch_.Path("cut.tsd");
  test_support::WriteText(cut_path, cut);
  const std::string long_path = scratch_.Root() + "/" + std::string(5000, 'p') + ".tsd";
  std::vector<EdgeCase> cases = {
      {"a device", MergeOf({}, {Part(1), kEndlessDevice}), "", 2,
       std::string(kEndlessDevice) + " is not a regular file.", Output::kNone},
      // Nothing is loaded with --raw: the engine itself finds the missing summary.
      {"--raw with a recording cut before its summary",
       MergeOf({"--raw", "--channels", "EEG-C3"}, {Part(1), cut_path}), "", 1,
       cut_path + ": " + kNoSummaryAtEnd, Output::kFailed},
      {"a path over 4096 bytes", MergeOf({}, {Part(1), long_path}), "", 2,
       long_path + " is too long.", Output::kNone},
      {"empty output name",
       {"merge", "-q", "-o", "", Part(1), Part(2)},
       "",
       2,
       "-o: the output name is empty",
       Output::kNone},
  };
#ifndef _WIN32
  // Opened without waiting for a writer: refused at once.
  cases.push_back({"a FIFO", MergeOf({}, {Part(1), fifo}), "", 2, fifo + " is not a regular file.",
                   Output::kNone});
  cases.push_back(
      {"a FIFO to info", {"info", fifo}, "", 2, fifo + " is not a regular file.", Output::kNone});
#endif
  for (const EdgeCase& c : cases) Check(c);
}

TEST_F(EdgesTest, ChannelsAreCheckedAgainstTheFirstRecordingAndMayHoldCommas) {
  const std::string first = Recording("first.tsd", 9, {"EEG", "A,B"});
  const std::string later = Recording("later.tsd", 10, {"EEG", "A,B", "EMG"});
  const std::string output = scratch_.Path("commas.tsd");
  const EdgeCase refused = {
      "a channel only the later recording has",
      MergeOf({"--channels", "EMG"}, {later, first}),
      "",
      2,
      "channel 'EMG' is not in " + first + ", the first recording in merge order",
      Output::kNone};
  Check(refused);
  // Nothing is loaded with --raw, but the first file still decides: the same usage error.
  Check({"--raw, a channel the first file lacks",
         MergeOf({"--raw", "--channels", "EMG"}, {first, later}), "", 2,
         "channel 'EMG' is not in " + first + ", the first recording in merge order",
         Output::kNone});
  for (const std::vector<std::string>& choice :
       {std::vector<std::string>{"--channel", "A,B"},
        std::vector<std::string>{"--channels", "EEG,A\\,B"}}) {
    std::filesystem::remove(output);
    std::vector<std::string> arguments = {"merge", "-q", "-o", output};
    arguments.insert(arguments.end(), choice.begin(), choice.end());
    arguments.insert(arguments.end(), {first, later});
    const test_support::ProcessResult merged = RunCli(arguments);
    ASSERT_EQ(merged.exit_code, 0) << merged.err;
    const nlohmann::json info = nlohmann::json::parse(RunCli({"info", "--json", output}).out);
    const nlohmann::json& channels = info[0]["channels"];
    EXPECT_EQ(channels.back()["name"], "A,B");
    EXPECT_EQ(channels.size(), choice[0] == "--channel" ? 1u : 2u);
  }
}

TEST_F(EdgesTest, ControlCharactersArePrintedEscaped) {
  const std::string odd = Recording("odd.tsd", 9, {"A\nB", "\x1b[31m"}, "ev\x1bil");
  const test_support::ProcessResult text = RunCli({"info", odd});
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_THAT(text.out, HasSubstr("Subject ID:\tev\\x1bil\n"));
  EXPECT_THAT(text.out, HasSubstr("00\tA\\nB\t"));
  EXPECT_THAT(text.out, HasSubstr("01\t\\x1b[31m\t"));
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
  // The JSON form carries the names as they are.
  const nlohmann::json json = nlohmann::json::parse(RunCli({"info", "--json", odd}).out);
  EXPECT_EQ(json[0]["channels"][0]["name"], "A\nB");

#ifdef _WIN32
  return;  // Windows allows no control character in a file's name
#endif
  // Every command shows a control character the same way.
  const std::string odd_name = scratch_.Path("odd\x1b\nname.tsd");
  std::filesystem::copy_file(odd, odd_name);
  for (const char* command : {"info", "check"}) {
    const test_support::ProcessResult described = RunCli({command, odd_name});
    EXPECT_EQ(described.exit_code, 0) << command << ": " << described.err;
    EXPECT_THAT(described.out, HasSubstr(scratch_.Root() + "/odd\\x1b\\nname.tsd")) << command;
  }

  const std::string output = scratch_.Path("two\nlines.tsd");
  const test_support::ProcessResult merged =
      RunCli({"merge", "-q", "-o", output, Part(1), Part(2)});
  EXPECT_EQ(merged.exit_code, 0) << merged.err;
  EXPECT_EQ(merged.out, "Merged 2 recordings into " + scratch_.Root() +
                            "/two\\nlines.tsd; 1 channel left out; dropped: 2 "
                            "versioned-later-file packets, 1 channel-not-merged packet\n");
  ExpectInputsUnchanged();
}

// Runs kormerge-cli with standard output, and standard error too when `error_as_well`, on a
// pipe whose reader has gone before it starts (as in `... 2>&1 | true`); returns its exit code,
// or 128 + the signal that ended it.
int RunIntoABrokenPipe(const std::vector<std::string>& arguments, bool error_as_well) {
#ifdef _WIN32
  (void)arguments;
  (void)error_as_well;
  return -1;
#else
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  ::close(ends[0]);
  std::vector<char*> argv = {const_cast<char*>(KORMERGE_CLI_PATH)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    if (error_as_well) ::dup2(ends[1], STDERR_FILENO);
    ::execv(KORMERGE_CLI_PATH, argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

TEST_F(EdgesTest, APipeWhoseReaderHasGoneIsAFailedWrite) {
#ifdef _WIN32
  GTEST_SKIP() << "starts the tool on a broken pipe with fork and exec";
#endif
  // The warning before the merge (a channel left out) cannot reach anyone: the run fails before
  // it writes anything, and says so in its log.
  const std::string output = scratch_.Path("piped.tsd");
  const std::string log = scratch_.Path("piped.log");
  EXPECT_EQ(RunIntoABrokenPipe(
                {"merge", "-q", "--log", log, "-o", output, Part(3), Part(1), Part(2)}, true),
            1);
  EXPECT_THAT(test_support::ReadText(log),
              HasSubstr("cannot write to standard error: Broken pipe\n"));
  EXPECT_THAT(test_support::ReadText(log), EndsWith(std::string(kReportFailed) + "\nFAILED!\n"));
  EXPECT_FALSE(std::filesystem::exists(output));
  // Only standard output gone: the merge is whole, and its last line could not be written.
  const std::string whole = scratch_.Path("whole.tsd");
  EXPECT_EQ(RunIntoABrokenPipe({"merge", "-q", "-o", whole, Part(3), Part(1), Part(2)}, false), 1);
  EXPECT_TRUE(test_support::ReadText(whole) == test_support::ReadText(reference_));
  EXPECT_EQ(RunIntoABrokenPipe({"info", Part(1)}, false), 1);
  ExpectInputsUnchanged();
}

// The second input is rewritten while the tool waits for an answer about the first: the merge
// must notice that it is no longer the file it loaded.
TEST_F(EdgesTest, InputChangedAfterLoadingFailsTheRun) {
  const std::string newer = scratch_.Path("newer.tsd");
  {
    RecordingBuilder builder;
    const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, 5, 0, 0);
    builder.Release(0x00010A00).StartTime(start).Subject("subject01");
    builder.Channel({.name = "EEG-C3", .index = 0x8000});
    builder.Start(0, start).Data(0, 4).Summary(
        {.tick = 1000, .stopTime = MakeTimeStamp(2012, 6, 20, 5, 0, 1)});
    builder.WriteFile(newer);
  }
  const std::string later = scratch_.Path("later.tsd");
  test_support::WriteText(later, inputs_[1]);
  const std::string output = scratch_.Path("stale.tsd");
  test_support::ChildProcess run(KORMERGE_CLI_PATH,
                                 {"merge", "-q", "--newer-release=ask", "-o", output, newer, later},
                                 test_support::ChildProcess::Input::kPipe);
  ASSERT_TRUE(run.WaitForError("[I]gnore?"));
  test_support::WriteText(later, inputs_[2]);  // another recording under the same name
  run.WriteInputAndClose("i\n");
  const test_support::ProcessResult result = run.Wait();
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_THAT(result.err, HasSubstr("FAILED: " + later + ": changed since it was loaded"));
  EXPECT_THAT(test_support::ReadText(output),
              HasSubstr("\nFATAL ERROR: " + later + ": changed since it was loaded\n"));
  ExpectInputsUnchanged();
}

}  // namespace
