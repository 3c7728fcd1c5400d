#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What a manual page's scdoc source says about options: an option is defined by a line that
// starts with "*-" (the option in bold at the left margin, its text indented below it), and
// belongs to the section ("# OPTIONS") and subsection ("## merge [OPTION...] FILE...", known by
// its first word) it stands in.
struct ManualPageSource {
  // The option names defined under each (section, subsection); "" before any subsection.
  std::map<std::pair<std::string, std::string>, std::set<std::string>> options;
  // The first word of every subsection of each section, in order.
  std::map<std::string, std::vector<std::string>> subsections;
  // The lines of each section, headings left out.
  std::map<std::string, std::vector<std::string>> lines;

  const std::set<std::string>& Options(const std::string& section,
                                       const std::string& subsection = "") const;
};

// Reads the page at `path`; throws when it cannot be read.
ManualPageSource ReadManualPageSource(const std::string& path);
