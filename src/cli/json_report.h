#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

// What every JSON report of kormerge-cli shares: its layout's version, names that keep their
// bytes, and how it is printed. docs/schemas/ describes each report.

// The version of the reports' layout, printed as "schema". It changes when a field is renamed,
// goes, or changes its meaning; fields may be added under the same number.
inline constexpr int kJsonSchemaVersion = 1;

// An object that starts with {"schema": kJsonSchemaVersion}.
nlohmann::ordered_json VersionedObject();

// json[key] is the name as text. File names are bytes and need not be UTF-8, and the text then
// loses some: json[key + "Bytes"] gives them back, base64-encoded.
void PutName(nlohmann::ordered_json& json, const std::string& key, const std::string& name);
// The same for a list: json[key + "Bytes"] holds every name's bytes, in order, when any name is
// not UTF-8.
void PutNames(nlohmann::ordered_json& json, const std::string& key,
              const std::vector<std::string>& names);

// The report as printed, ending with a newline. Texts for people (messages, reasons) are bytes
// from files and the command line too: invalid UTF-8 in them becomes U+FFFD, so that the JSON is
// always valid.
std::string JsonReportText(const nlohmann::ordered_json& json);
