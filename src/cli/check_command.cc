#include "cli/check_command.h"

#include <ostream>

#include "check/recording_checker.h"
#include "cli/check_output.h"
#include "cli/exit_codes.h"
#include "platform/file_system.h"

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
  // Standard output that cannot be written is said once, at the end, as for every command.
  int exit_code = kExitDone;
  for (const CheckedFile& file : checked) {
    if (!file.report.readable) {
      err << file.report.read_error << '\n';
      exit_code = kExitUsage;
    } else if (file.report.damaged && exit_code == kExitDone) {
      exit_code = kExitFailed;
    }
  }
  return exit_code;
}
