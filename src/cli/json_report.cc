/*
 * Builds what every JSON report shares: an object that opens with its schema number, names kept as
 * text plus base64 bytes when the text would change them, and the printed form. ordered_json keeps
 * keys in insertion order, so "schema" stays first and each "…Bytes" key follows its name.
 */
#include "cli/json_report.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Exactly the texts that the printed report would change: the JSON library's own decoder judges.
bool KeepsEveryByte(const std::string& text) {
  // dump() with its default strict handler throws type_error on invalid UTF-8. That is the same
  // text that JsonReportText's replace handler would turn into U+FFFD.
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) {
      // Bytes past the end pad the 24-bit group with zeros. For example, the single byte 'M'
      // (0x4D) gives group 0x4D0000.
      group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (size_t j = 0; j < 4; ++j) {
      // count bytes fill count + 1 digits and the rest become '='. The 'M' example yields digits
      // 19 and 16, "TQ", then "==".
      encoded += j <= count ? kDigits[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
  }
  return encoded;
}

}  // namespace

Json VersionedObject() {
  return Json{{"schema", kJsonSchemaVersion}};
}

void PutName(Json& json, const std::string& key, const std::string& name) {
  json[key] = name;
  // The Bytes key is added only when the text form is lossy, so ordinary names get one field.
  if (!KeepsEveryByte(name)) json[key + "Bytes"] = Base64(name);
}

void PutNames(Json& json, const std::string& key, const std::vector<std::string>& names) {
  json[key] = names;
  // One lossy name adds bytes for every name, so index i of the Bytes array always matches index i
  // of the text array.
  if (std::all_of(names.begin(), names.end(), KeepsEveryByte)) return;
  Json bytes = Json::array();
  for (const std::string& name : names) bytes.push_back(Base64(name));
  json[key + "Bytes"] = bytes;
}

std::string JsonReportText(const Json& json) {
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}
