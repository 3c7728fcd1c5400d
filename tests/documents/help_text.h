#pragma once

#include <set>
#include <string>
#include <vector>

// What a program's --help lists, as the command-line parser prints it: an option's names
// ("-o,--output TEXT") and a command's name start a line indented by two spaces in their section.

// Every option name of the "Options:" section ("-o", "--output", "--json", ...).
std::set<std::string> HelpOptionNames(const std::string& help);
// The names of the "Subcommands:" section, in order.
std::vector<std::string> HelpCommands(const std::string& help);
// The allowed values of `option`, from its "TEXT:{a,b,c}"; empty when it lists none.
std::set<std::string> HelpOptionChoices(const std::string& help, const std::string& option);
