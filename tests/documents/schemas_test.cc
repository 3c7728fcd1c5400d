#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch/batch_group.h"
#include "check/check_rules.h"
#include "cli/json_report.h"
#include "plan/merge_plan.h"
#include "recording/drop_rules.h"

// The JSON Schemas in docs/schemas against the program's own tables: a value that scripts may
// switch on (a rule, a drop reason, a state) renamed or added in the code fails here, even where
// no test's report shows it. The reports themselves are held to the schemas by JsonReports.*.

namespace {

using nlohmann::json;
using ::testing::UnorderedElementsAreArray;

json Schema(const std::string& command) {
  std::ifstream file(std::string(KORMERGE_SCHEMAS_DIR) + "/" + command + ".schema.json");
  return json::parse(file);
}

std::vector<std::string> Keys(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

const std::vector<std::string> kCommands = {"info", "plan", "check", "repair", "batch"};

TEST(SchemasTest, NameEveryValueTheProgramGives) {
  std::vector<std::string> rules;
  for (size_t rule = 0; rule < kCheckRuleCount; ++rule) {
    rules.push_back(RuleId(static_cast<CheckRule>(rule)));
  }
  EXPECT_THAT(Schema("check")["$defs"]["rule"]["enum"], UnorderedElementsAreArray(rules));

  std::vector<std::string> packet_kinds;
  for (size_t kind = 0; kind < kPacketKindCount; ++kind) {
    packet_kinds.push_back(PacketKindKey(static_cast<PacketKind>(kind)));
  }
  EXPECT_THAT(Keys(Schema("check")["$defs"]["checked"]["properties"]["packets"]["properties"]),
              UnorderedElementsAreArray(packet_kinds));

  std::vector<std::string> drops;
  for (const DropRule& rule : kDropRules) drops.push_back(rule.id);
  EXPECT_THAT(Schema("plan")["$defs"]["dropKind"]["enum"], UnorderedElementsAreArray(drops));

  namespace kind = check_kind;
  EXPECT_THAT(
      Schema("plan")["$defs"]["check"]["properties"]["kind"]["enum"],
      UnorderedElementsAreArray<std::string>(
          {kind::kMixedSubjects, kind::kOverlap, kind::kSameStart, kind::kDuplicate,
           kind::kAllChannelsDropped, kind::kNewerRelease, kind::kLongGap, kind::kNotInTimeOrder,
           kind::kClockChange, kind::kDamagedInput, kind::kTooLittleSpace}));

  std::vector<std::string> states;
  for (int state = 0; state <= static_cast<int>(GroupState::kNotStarted); ++state) {
    states.push_back(GroupStateName(static_cast<GroupState>(state)));
  }
  EXPECT_THAT(Schema("batch")["$defs"]["group"]["properties"]["state"]["enum"],
              UnorderedElementsAreArray(states));
}

// Each schema stands alone, so that a script needs one file; what they share is written alike.
TEST(SchemasTest, SayTheSameOfWhatTheyShare) {
  for (const std::string& command : kCommands) {
    SCOPED_TRACE(command);
    const json schema = Schema(command);
    EXPECT_EQ(schema["$defs"]["schema"]["const"], kJsonSchemaVersion);
    for (const char* shared : {"schema", "bytes", "count"}) {
      EXPECT_EQ(schema["$defs"][shared], Schema("info")["$defs"][shared]) << shared;
    }
  }
  for (const char* shared : {"check", "counts", "drop", "dropKind"}) {
    EXPECT_EQ(Schema("batch")["$defs"][shared], Schema("plan")["$defs"][shared]) << shared;
  }
}

}  // namespace
