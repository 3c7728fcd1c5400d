#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "documents/help_text.h"
#include "documents/manual_page_source.h"

// The manual pages against what the programs say in --help: an option that one has and the
// other lacks fails here, so that neither can fall out of date silently.

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::string ManualPage(const std::string& name) {
  return std::string(KORMERGE_MANUALS_DIR) + "/" + name + ".1.scd";
}

std::string Help(const test_support::ProcessResult& result) {
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

std::set<std::string> Minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> difference;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(),
                      std::inserter(difference, difference.end()));
  return difference;
}

// Both ways: what --help lists and the page lacks, and what the page defines that --help lacks.
void ExpectSameOptions(const std::set<std::string>& help, const std::set<std::string>& page) {
  EXPECT_THAT(Minus(help, page), IsEmpty()) << "in --help, but not defined in the manual page";
  EXPECT_THAT(Minus(page, help), IsEmpty()) << "defined in the manual page, but not in --help";
}

const std::vector<std::string>& Commands() {
  static const std::vector<std::string> commands = HelpCommands(Help(RunCli({"--help"})));
  return commands;
}

// A command missing from the page, or one the program no longer has, fails here; so does a help
// that was not understood (no commands).
TEST(ManualPagesTest, EveryCommandHasItsSectionAndSynopsisInOrder) {
  const ManualPageSource page = ReadManualPageSource(ManualPage("kormerge-cli"));
  EXPECT_THAT(page.subsections.at("COMMANDS"), ElementsAreArray(Commands()));

  std::vector<std::string> synopsis;
  for (const std::string& line : page.lines.at("SYNOPSIS")) {
    const std::string start = "*kormerge-cli ";
    if (line.rfind(start, 0) == 0) {
      synopsis.push_back(line.substr(start.size(), line.find('*', start.size()) - start.size()));
    }
  }
  EXPECT_THAT(synopsis, ElementsAreArray(Commands()));
}

// Each command's options are defined under its own heading; -h and --help, which every command
// has, are defined once, with the program's own options.
TEST(ManualPagesTest, EachCommandDefinesTheOptionsOfItsHelp) {
  const ManualPageSource page = ReadManualPageSource(ManualPage("kormerge-cli"));
  for (const std::string& command : Commands()) {
    SCOPED_TRACE("kormerge-cli " + command + " --help");
    const std::set<std::string> help = HelpOptionNames(Help(RunCli({command, "--help"})));
    ASSERT_TRUE(help.count("--help")) << "the help of " << command << " was not understood";
    ExpectSameOptions(Minus(help, {"-h", "--help"}), page.Options("COMMANDS", command));
  }
}

TEST(ManualPagesTest, EachProgramDefinesTheOptionsOfItsHelp) {
  const struct {
    std::string page;
    test_support::ProcessResult help;
  } cases[] = {
      {"kormerge-cli", RunCli({"--help"})},
      {"kormerge-samples", RunSamples({"--help"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const std::set<std::string> help = HelpOptionNames(Help(c.help));
    ASSERT_TRUE(help.count("--help")) << "the help was not understood";
    ExpectSameOptions(help, ReadManualPageSource(ManualPage(c.page)).Options("OPTIONS"));
  }
}

}  // namespace
