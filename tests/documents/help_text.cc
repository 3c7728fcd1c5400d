/*
 * Reads a --help text with line scans only: Section collects the lines under a title, and
 * EntryWord takes the first word of each entry. The three public readers build on these, splitting
 * option names at commas and choices between ":{" and "}". Text that does not match gives empty
 * results; nothing here throws.
 */
#include "documents/help_text.h"

#include <sstream>

namespace {

// The lines of the section that starts with the line `title`, up to the next empty line.
std::vector<std::string> Section(const std::string& help, const std::string& title) {
  std::istringstream lines(help);
  std::vector<std::string> section;
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    // This test comes before the title test, so the title line itself is never kept; a title that
    // never appears gives an empty list.
    if (inside && line.empty()) break;
    if (inside) section.push_back(line);
    if (line == title) inside = true;
  }
  return section;
}

// The first word of an entry line ("  -o,--output TEXT  ..."), or "" for a continuation line.
std::string EntryWord(const std::string& line) {
  // A line with three leading blanks continues an entry. For "  -o,--output TEXT  Where", the word
  // is "-o,--output".
  if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') return "";
  return line.substr(2, line.find(' ', 2) - 2);
}

}  // namespace

std::set<std::string> HelpOptionNames(const std::string& help) {
  std::set<std::string> names;
  for (const std::string& line : Section(help, "Options:")) {
    std::istringstream word(EntryWord(line));
    std::string name;
    while (std::getline(word, name, ',')) {
      if (!name.empty()) names.insert(name);
    }
  }
  return names;
}

std::vector<std::string> HelpCommands(const std::string& help) {
  std::vector<std::string> commands;
  for (const std::string& line : Section(help, "Subcommands:")) {
    if (const std::string word = EntryWord(line); !word.empty()) commands.push_back(word);
  }
  return commands;
}

std::set<std::string> HelpOptionChoices(const std::string& help, const std::string& option) {
  for (const std::string& line : Section(help, "Options:")) {
    if (EntryWord(line) != option) continue;
    const size_t open = line.find(":{");
    const size_t close = line.find('}', open);
    // Only the first entry whose word equals the option is read; an entry without a list gives the
    // empty set.
    if (open == std::string::npos || close == std::string::npos) return {};
    std::istringstream list(line.substr(open + 2, close - open - 2));
    std::set<std::string> choices;
    for (std::string choice; std::getline(list, choice, ',');) choices.insert(choice);
    return choices;
  }
  return {};
}
