/*
 * Each test asks kormerge-cli itself for its help through Help, reads the names out with the
 * help_text parsers, and compares them with what Complete gets back from the completion script run
 * in a bash process of its own. Complete passes kCompleteLine to bash -c with the script path, the
 * folder and the line as $1, $2 and $3 ("complete" fills $0), then turns the printed candidates
 * into a set, so order and repeats are not compared. The file tests give Complete a temporary
 * folder of their own, so that the candidates are known.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "documents/help_text.h"
#include "support/files.h"
#include "support/temp_dir.h"

// kormerge-cli's bash completion, run by bash as on Tab, against what kormerge-cli says in
// --help: its commands, each command's options, the answers --newer-release takes.

namespace {

using Words = std::set<std::string>;

// Runs the completion on a line the way bash does on Tab with the cursor at the end, in
// `folder`, and prints the candidates. Needs the bash-completion package (its helpers).
constexpr char kCompleteLine[] = R"(
source /usr/share/bash-completion/bash_completion || exit 3
source "$1" || exit 3
complete -p kormerge-cli >/dev/null || exit 4
cd "$2" || exit 3
# How readline shows the candidates is not what is tested, and needs a real Tab.
compopt() { :; }
COMP_LINE=$3
COMP_POINT=${#COMP_LINE}
# Bash breaks the line into words at blanks, and at "=" too.
read -ra COMP_WORDS <<<"${COMP_LINE//=/ = }"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_kormerge_cli kormerge-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

Words Complete(const std::string& line, const std::string& folder = "/") {
  const test_support::ProcessResult result = test_support::RunProcess(
      "/bin/bash", {"-c", kCompleteLine, "complete", KORMERGE_BASH_COMPLETION, folder, line});
  // The exit status tells the failures apart: 3 when a source or the cd fails, 4 when the script
  // registers no completion for kormerge-cli. It is only an EXPECT, so the test goes on and also
  // reports whatever candidates were printed.
  EXPECT_EQ(result.exit_code, 0) << result.err
                                 << (result.exit_code == 3
                                         ? "(is the bash-completion package installed?)"
                                         : "");
  Words words;
  // Empty lines are dropped because printf prints one empty line even when COMPREPLY is empty, so
  // no candidates gives the empty set rather than {""}.
  for (const std::string& word : test_support::Lines(result.out)) {
    if (!word.empty()) words.insert(word);
  }
  return words;
}

std::string Help(const std::vector<std::string>& arguments) {
  const test_support::ProcessResult result = RunCli(arguments);
  // The text is returned even on a nonzero exit, so the caller's check that the help was
  // understood fails as well.
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// The completion offers "--newer-release=", so that the answer follows without a blank.
Words WithoutEquals(Words words) {
  // Only this one name is swapped, for example {"--newer-release=", "-q"} becomes
  // {"--newer-release", "-q"}, so the set compares with HelpOptionNames, which lists the option
  // without the sign.
  if (words.erase("--newer-release=")) words.insert("--newer-release");
  return words;
}

TEST(BashCompletionTest, OffersTheCommandsAndTheOptionsOfEach) {
  const std::string help = Help({"--help"});
  const std::vector<std::string> commands = HelpCommands(help);
  // An empty list would also leave the loop below with nothing to test, so a help that could not
  // be read stops the test here.
  ASSERT_FALSE(commands.empty()) << "the help was not understood";
  // The trailing blank makes the current word empty, so every command is a candidate; the commands
  // come in help order but are compared as a set.
  EXPECT_EQ(Complete("kormerge-cli "), Words(commands.begin(), commands.end()));
  EXPECT_EQ(Complete("kormerge-cli -"), HelpOptionNames(help));
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const Words options = HelpOptionNames(Help({command, "--help"}));
    ASSERT_TRUE(options.count("--help")) << "the help was not understood";
    EXPECT_EQ(WithoutEquals(Complete("kormerge-cli " + command + " -")), options);
  }
  // A prefix narrows the candidates: the test expects --keep-order to be merge's only option
  // starting with --k, and plan the only command starting with pl.
  EXPECT_EQ(Complete("kormerge-cli merge --k"), Words({"--keep-order"}));
  EXPECT_EQ(Complete("kormerge-cli pl"), Words({"plan"}));
}

TEST(BashCompletionTest, OffersTheAnswersOfNewerRelease) {
  const Words answers = HelpOptionChoices(Help({"merge", "--help"}), "--newer-release");
  ASSERT_EQ(answers, Words({"ask", "abort", "ignore"}));
  // The answer is completed both after a blank and after "=", which the script's word split makes
  // a word of its own. An earlier option such as -q must not change what is offered, and a prefix
  // that no answer starts with gives the empty set.
  const struct {
    std::string line;
    Words expected;
  } cases[] = {
      {"kormerge-cli merge --newer-release ", answers},
      {"kormerge-cli merge --newer-release=", answers},
      {"kormerge-cli merge -q --newer-release=ab", {"abort"}},
      {"kormerge-cli merge --newer-release i", {"ignore"}},
      {"kormerge-cli merge --newer-release=x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Complete(c.line), c.expected);
  }
}

// Recordings where recordings go, any file for the log, a folder for the new output, nothing
// for channel names (they are inside the recordings).
TEST(BashCompletionTest, OffersTheFilesThatFitWhereTheCursorIs) {
  test_support::TempDir folder;
  // The folder holds one of each kind the cases tell apart: recordings whose extensions differ in
  // case, a file of another kind, and a subfolder.
  for (const char* name : {"a.tsd", "B.TSD", "notes.txt"}) {
    test_support::WriteText(folder.Path(name), "");
  }
  std::filesystem::create_directory(folder.Path("sub"));
  // The subfolder is offered where recordings go, so a path into it can be completed; notes.txt is
  // offered only after --log.
  const Words recordings = {"a.tsd", "B.TSD", "sub"};
  const struct {
    std::string line;
    Words expected;
  } cases[] = {
      {"kormerge-cli info ", recordings},
      {"kormerge-cli check --json ", recordings},
      {"kormerge-cli merge --newer-release ignore a.tsd ", recordings},
      {"kormerge-cli plan --channels EMG ", recordings},
      {"kormerge-cli merge a", {"a.tsd"}},
      {"kormerge-cli merge --log ", {"a.tsd", "B.TSD", "notes.txt", "sub"}},
      {"kormerge-cli merge -o ", {"sub"}},
      {"kormerge-cli plan --output=", {"sub"}},
      {"kormerge-cli batch ", recordings},
      {"kormerge-cli batch -j 2 -o ", {"sub"}},
      {"kormerge-cli batch --max-gap ", {}},
      {"kormerge-cli plan --channels ", {}},
      {"kormerge-cli merge --channel ", {}},
      {"kormerge-cli unknown ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Complete runs inside this folder, so the candidates are bare names, not paths.
    EXPECT_EQ(Complete(c.line, folder.Root()), c.expected);
  }
}

}  // namespace
