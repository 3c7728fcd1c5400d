// File names in the JSON reports: a name need not be UTF-8, and its text then loses bytes, so
// every path, list of paths and command built from paths gives its bytes back as well
// (<key>Bytes, base64).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/sample_suite.h"
#include "support/files.h"

namespace {

using nlohmann::json;

std::string Base64Decoded(const std::string& text) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<uint32_t>(kDigits.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>(bits >> count & 0xFF);
    }
  }
  return bytes;
}

// A name (or list of names) that a report holds at `key` of the object at `object`.
struct Named {
  std::string object;  // a JSON pointer
  std::string key;
  std::vector<std::string> names;
  bool with_bytes;  // a name is not UTF-8, so "<key>Bytes" must give them all
};

void ExpectKeptBytes(const json& report, const Named& named) {
  SCOPED_TRACE(named.object + "/" + named.key);
  const json& object = report.at(json::json_pointer(named.object));
  const json& text = object.at(named.key);
  const std::string bytes_key = named.key + "Bytes";
  ASSERT_EQ(object.contains(bytes_key), named.with_bytes);
  const json bytes = named.with_bytes ? object[bytes_key] : json();
  const json as_list = text.is_array() ? text : json::array({text});
  ASSERT_EQ(as_list.size(), named.names.size());
  if (!named.with_bytes) {
    for (size_t i = 0; i < named.names.size(); ++i) EXPECT_EQ(as_list[i], named.names[i]);
    return;
  }
  ASSERT_EQ(bytes.is_array(), text.is_array());
  const json bytes_list = bytes.is_array() ? bytes : json::array({bytes});
  ASSERT_EQ(bytes_list.size(), named.names.size());
  for (size_t i = 0; i < named.names.size(); ++i) {
    EXPECT_EQ(Base64Decoded(bytes_list[i].get<std::string>()), named.names[i]);
  }
}

class JsonNamesTest : public SampleSuite<10> {
 protected:
  void SetUp() override {
    SampleSuite<10>::SetUp();
    if (HasFatalFailure()) return;
#ifdef _WIN32
    GTEST_SKIP() << "Windows names are UTF-16: a name whose bytes are not UTF-8 cannot be made";
#endif
    for (int part = 1; part <= 3; ++part) {
      std::filesystem::copy_file(Part(part), Recording(part));
    }
  }
  // Latin-1 "é" and "è" as the first two names' bytes: as text, both become U+FFFD and the two
  // names one; the third is UTF-8.
  std::string Recording(int part) const {
    static const char* const kNames[] = {"r\xe9.tsd", "r\xe8.tsd", "r3.tsd"};
    return scratch_.Path(kNames[part - 1]);
  }
  // The second part cut short, under a name one and two bytes longer than the others' (every
  // length of base64's last group).
  std::string CutShort() const {
    const std::string cut = scratch_.Path("r\xe8\xe9\xe9.tsd");
    const std::string bytes = test_support::ReadText(Part(2));
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 100);
    return cut;
  }
  json Report(const std::vector<std::string>& arguments) const {
    const test_support::ProcessResult result = RunCli(arguments);
    EXPECT_TRUE(json::accept(result.out)) << result.out << result.err;
    return json::accept(result.out) ? json::parse(result.out) : json::object();
  }
};

TEST_F(JsonNamesTest, InfoAndPlanGiveTheBytesOfEveryPath) {
  const json info = Report({"info", "--json", Recording(1), Recording(2), Recording(3)});
  EXPECT_EQ(info[0]["path"], info[1]["path"]);  // the text alone cannot tell them apart
  for (const Named& named :
       {Named{"/0", "path", {Recording(1)}, true}, Named{"/1", "path", {Recording(2)}, true},
        Named{"/2", "path", {Recording(3)}, false}}) {
    ExpectKeptBytes(info, named);
  }

  // A copy of the first recording under a name that is UTF-8: the checks name both.
  const std::string copy = scratch_.Path("copy.tsd");
  std::filesystem::copy_file(Recording(1), copy);
  const json plan = Report({"plan", "--json", Recording(3), Recording(2), Recording(1), copy});
  std::string duplicate;
  for (size_t i = 0; i < plan["checks"].size(); ++i) {
    if (plan["checks"][i]["kind"] == "duplicate") duplicate = "/checks/" + std::to_string(i);
  }
  ASSERT_NE(duplicate, "") << plan["checks"];
  for (const Named& named : {
           Named{"", "output", {scratch_.Path("r\xe9_merged.tsd")}, true},
           Named{"/files/0", "path", {Recording(1)}, true},
           Named{"/files/1", "path", {copy}, false},
           Named{"/files/2", "path", {Recording(2)}, true},
           Named{duplicate, "files", {Recording(1), copy}, true},
       }) {
    ExpectKeptBytes(plan, named);
  }
}

TEST_F(JsonNamesTest, CheckAndRepairGiveTheBytesOfEveryPathAndCommand) {
  const std::string cut = CutShort();
  const std::string repaired = scratch_.Path("r\xe8\xe9\xe9_repaired.tsd");
  const json check = Report({"check", "--json", cut, Recording(3)});
  for (const Named& named : {
           Named{"/0", "path", {cut}, true},
           Named{"/0/repairable", "output", {repaired}, true},
           Named{"/0/repairable",
                 "command",
                 {"kormerge-cli repair '" + cut + "' -o '" + repaired + "'"},
                 true},
           Named{"/1", "path", {Recording(3)}, false},
       }) {
    ExpectKeptBytes(check, named);
  }

  const json repair = Report({"repair", "--json", cut, "-o", repaired});
  EXPECT_EQ(repair["written"], true);
  EXPECT_TRUE(std::filesystem::exists(repaired));
  ExpectKeptBytes(repair, {"", "path", {cut}, true});
  ExpectKeptBytes(repair, {"", "output", {repaired}, true});
}

TEST_F(JsonNamesTest, BatchGivesTheBytesOfEveryPath) {
  const std::string output = scratch_.Path("r\xe9_merged.tsd");
  const std::string partial = output + ".kormerge-partial";
  std::ofstream(partial) << "left by a merge that was killed";
  const std::string notes = scratch_.Path("n\xe9.tsd");
  std::ofstream(notes) << "not a recording";

  const json batch = Report({"batch", "--dry-run", "--json", scratch_.Root()});
  ASSERT_EQ(batch["groups"].size(), 1u);
  for (const Named& named : {
           Named{"/groups/0", "files", {Recording(1), Recording(2), Recording(3)}, true},
           Named{"/groups/0", "output", {output}, true},
           Named{"/groups/0", "partialFiles", {partial}, true},
           Named{"/unloadable/0", "path", {notes}, true},
       }) {
    ExpectKeptBytes(batch, named);
  }
}

}  // namespace
