#include "cli/check_command.h"

#include <ostream>

#include "check/recording_checker.h"
#include "cli/check_output.h"
#include "platform/file_system.h"

namespace {

constexpr int kNoDamage = 0;
constexpr int kDamage = 1;
constexpr int kNotChecked = 2;

}  // namespace

int RunCheck(const CheckCommandOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<CheckedFile> checked;
  for (const std::string& path : options.files) {
    checked.push_back({path, CheckRecordingFile(path, platform::DefaultFileSystem())});
    // A second read, for damaged files only: is the damage no more than a missing end?
    if (checked.back().report.damaged) checked.back().repairable = FindRepairHint(path);
  }
  if (options.json) {
    PrintCheckJson(checked, out);
  } else {
    PrintCheckText(checked, out);
  }
  out.flush();
  int exit_code = kNoDamage;
  for (const CheckedFile& file : checked) {
    if (!file.report.readable) {
      err << file.report.read_error << '\n';
      exit_code = kNotChecked;
    } else if (file.report.damaged && exit_code == kNoDamage) {
      exit_code = kDamage;
    }
  }
  if (!out) {
    err << "kormerge-cli check: cannot write to standard output\n";
    return kNotChecked;
  }
  return exit_code;
}
