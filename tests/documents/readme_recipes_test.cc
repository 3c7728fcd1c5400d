#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "support/files.h"
#include "support/temp_dir.h"

// The README's recipes for scripts, run as a reader would paste them: they must work on the
// archives they are for, and read only the fields that the schemas in docs/schemas describe.

namespace {

using nlohmann::json;

// The README's ```sh blocks that use jq.
std::vector<std::string> JqRecipes() {
  const std::string readme = test_support::ReadText(KORMERGE_README);
  std::vector<std::string> recipes;
  const std::regex block("```sh\n([^`]*)```");
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), block);
       it != std::sregex_iterator(); ++it) {
    const std::string body = (*it)[1];
    if (body.find("jq ") != std::string::npos) recipes.push_back(body);
  }
  return recipes;
}

// Every property name anywhere in a schema.
void CollectFields(const json& schema, std::set<std::string>& fields) {
  if (schema.is_object()) {
    if (schema.contains("properties")) {
      for (const auto& [key, value] : schema["properties"].items()) fields.insert(key);
    }
    for (const auto& [key, value] : schema.items()) CollectFields(value, fields);
  } else if (schema.is_array()) {
    for (const json& value : schema) CollectFields(value, fields);
  }
}

TEST(ReadmeRecipesTest, ReadOnlyFieldsTheBatchSchemaDescribes) {
  std::ifstream file(std::string(KORMERGE_SCHEMAS_DIR) + "/batch.schema.json");
  std::set<std::string> fields;
  CollectFields(json::parse(file), fields);
  const std::vector<std::string> recipes = JqRecipes();
  ASSERT_FALSE(recipes.empty());
  for (const std::string& recipe : recipes) {
    // The jq program: from "jq -r '" to the quote that ends it.
    const size_t start = recipe.find("jq -r '");
    ASSERT_NE(start, std::string::npos) << recipe;
    const size_t end = recipe.find('\'', start + 7);
    const std::string program = recipe.substr(start + 7, end - start - 7);
    const std::regex field(R"(\.([A-Za-z_][A-Za-z0-9_]*))");
    for (auto it = std::sregex_iterator(program.begin(), program.end(), field);
         it != std::sregex_iterator(); ++it) {
      EXPECT_TRUE(fields.count((*it)[1])) << "." << (*it)[1] << " in\n" << program;
    }
  }
}

// The recipe that turns `batch --dry-run --json` into one merge command per group, on names
// that are not UTF-8 (Latin-1 "é" and "è", one name as text) and names a shell must quote.
TEST(ReadmeRecipesTest, TheBatchRecipeMergesEveryGroupUnderItsOwnNames) {
  test_support::TempDir scratch;
  const std::string archive = scratch.Path("week23");
  for (const auto& [subject, seed] : {std::pair{"P001", "1"}, std::pair{"P002", "2"}}) {
    const test_support::ProcessResult written = RunSamples(
        {archive, "--subject", subject, "--files", "2", "--minutes", "1", "--seed", seed});
    ASSERT_EQ(written.exit_code, 0) << written.err;
  }
  // Latin-1 "é" and "è": as text, both names are "P001 s\uFFFDance 1.tsd".
  const auto seance = [&](char letter, const std::string& end = ".tsd") {
    return archive + "/P001 s" + letter + "ance 1" + end;
  };
  std::filesystem::rename(archive + "/P001_part1.tsd", seance('\xe9'));
  std::filesystem::rename(archive + "/P001_part2.tsd", seance('\xe8'));
  std::filesystem::rename(archive + "/P002_part1.tsd", archive + "/P002's part 1.tsd");

  const std::vector<std::string> recipes = JqRecipes();
  ASSERT_FALSE(recipes.empty());
  std::string recipe = recipes.front();
  recipe.replace(recipe.find("/data/week23"), 12, archive);
  const std::string cli_folder = std::filesystem::path(KORMERGE_CLI_PATH).parent_path();
  const test_support::ProcessResult made = test_support::RunProcess(
      "/usr/bin/env", {"PATH=" + cli_folder + ":/usr/bin:/bin", "bash", "-euo", "pipefail", "-c",
                       "cd \"$0\" && " + recipe, scratch.Root()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::vector<std::string> merges =
      test_support::Lines(test_support::ReadText(scratch.Path("merges.txt")));
  ASSERT_EQ(merges.size(), 2u);

  for (const std::string& merge : merges) {
    const test_support::ProcessResult merged = test_support::RunProcess(
        "/usr/bin/env", {"PATH=" + cli_folder + ":/usr/bin:/bin", "bash", "-c", merge});
    EXPECT_EQ(merged.exit_code, 0) << merge << "\n" << merged.err;
  }
  EXPECT_TRUE(std::filesystem::exists(seance('\xe9', "_merged.tsd")));
  EXPECT_TRUE(std::filesystem::exists(archive + "/P002's part 1_merged.tsd"));
}

}  // namespace
