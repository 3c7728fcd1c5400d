/*
 * ReadManualPageSource reads the scdoc file once, keeping track of the current "# " section and
 * "## " subsection, and files every other line under its section. Lines that start with "*-" also
 * have their names, found by OptionNames, merged into the set of their section and subsection.
 * Options then looks a pair up without adding it to the map.
 */
#include "documents/manual_page_source.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace {

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// "-o", "--output", "--newer-release" in "*-o*, *--output* _PATH_" or "*--newer-release*=_A_":
// one or two dashes and a letter, where no word goes on before them.
std::set<std::string> OptionNames(const std::string& line) {
  std::set<std::string> names;
  for (size_t start = 0; start < line.size(); ++start) {
    // A dash right after a letter, digit, _ or - lies inside a word, as in a hyphenated word, so
    // only a dash that starts a name is taken.
    if (line[start] != '-' || (start > 0 && IsNameCharacter(line[start - 1]))) continue;
    size_t end = start + (line.compare(start, 2, "--") == 0 ? 2 : 1);
    // A dash followed by no letter gives no name. "*--newer-release*=_A_" gives "--newer-release",
    // stopping at the "*".
    if (end >= line.size() || !std::isalpha(static_cast<unsigned char>(line[end]))) continue;
    while (end < line.size() && IsNameCharacter(line[end])) ++end;
    names.insert(line.substr(start, end - start));
    // Going on from the end of the name skips its inner dashes; the loop's ++ then passes the
    // character that ended it, which is never a dash.
    start = end;
  }
  return names;
}

std::string FirstWord(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  return text.substr(start, text.find(' ', start) - start);
}

}  // namespace

const std::set<std::string>& ManualPageSource::Options(const std::string& section,
                                                       const std::string& subsection) const {
  // A static empty set lets an unknown pair return a valid reference without growing the map.
  static const std::set<std::string> kNone;
  const auto found = options.find({section, subsection});
  return found == options.end() ? kNone : found->second;
}

ManualPageSource ReadManualPageSource(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  ManualPageSource page;
  std::string section;
  std::string subsection;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("## ", 0) == 0) {
      // A subsection is known by its first word, so "## merge [OPTION...] FILE..." is filed as
      // "merge"; a new "# " section resets it to "".
      subsection = FirstWord(line.substr(3));
      page.subsections[section].push_back(subsection);
    } else if (line.rfind("# ", 0) == 0) {
      section = line.substr(2);
      subsection.clear();
    } else {
      page.lines[section].push_back(line);
      // Only lines starting with "*-" define options; a line that merely mentions an option adds
      // no name.
      if (line.rfind("*-", 0) != 0) continue;
      page.options[{section, subsection}].merge(OptionNames(line));
    }
  }
  return page;
}
