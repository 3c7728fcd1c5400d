#include "support/json_reports.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "support/files.h"

namespace test_support {

namespace {

// The test that runs, as ctest names it to the test program: "--gtest_filter=Suite.Name".
std::string TestName() {
  const std::string command_line = ReadText("/proc/self/cmdline");
  const std::string flag = "--gtest_filter=";
  const size_t at = command_line.find(flag);
  if (at == std::string::npos) return "(a test run by hand)";
  return command_line.substr(at + flag.size()).c_str();
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

void KeepJsonReport(const std::vector<std::string>& command_line, const ProcessResult& result) {
  const char* folder = std::getenv("KORMERGE_JSON_REPORTS");
  if (folder == nullptr || *folder == '\0' || result.signal != 0 || result.out.empty()) return;
  // The program may be started through a shell, env or setpriv: find it among the words.
  const auto program = std::find_if(command_line.begin(), command_line.end(), [](const auto& word) {
    return std::filesystem::path(word).filename() == "kormerge-cli";
  });
  if (program == command_line.end() || program + 1 == command_line.end()) return;
  const std::string& command = *(program + 1);
  static const std::vector<std::string> kCommands = {"info", "plan", "check", "repair", "batch"};
  if (std::find(kCommands.begin(), kCommands.end(), command) == kCommands.end() ||
      std::find(program + 2, command_line.end(), "--json") == command_line.end()) {
    return;
  }
  // Test programs run side by side: a random number of this program's own keeps their names apart.
  static const std::string program_id = std::to_string(std::random_device{}());
  static std::atomic<int> kept{0};
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string name =
      std::string(folder) + "/" + command + "-" + program_id + "-" + std::to_string(++kept);
  Write(name + ".json", result.out);
  std::string words;
  for (const std::string& word : command_line) words += " " + word;
  Write(name + ".txt",
        TestName() + " ran" + words + " (exit code " + std::to_string(result.exit_code) + ")\n");
}

}  // namespace test_support
