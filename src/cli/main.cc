// kormerge-cli: merges consecutive recordings in scripts and on machines without a screen.
// The only file that knows the command-line parser: it fills each command's options and runs
// the command; the commands themselves take plain structs.

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>

#include "cli/batch_command.h"
#include "cli/check_command.h"
#include "cli/exit_codes.h"
#include "cli/info_command.h"
#include "cli/merge_command.h"
#include "cli/plan_command.h"
#include "cli/repair_command.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/standard_streams.h"
#include "version/version.h"

namespace {

// What to merge: the options `merge` and `plan` share.
void AddRequestOptions(CLI::App& command, MergeRequestOptions& options) {
  // required() only makes the parser reject a command with no FILE at all. The help text's "at
  // least two" is not enforced by this option.
  command.add_option("FILE", options.files, "Recordings to merge (at least two)")->required();
  // output_given tells an explicit -o "" apart from no -o at all. SetUpOrReport turns the first
  // case into a usage error instead of using the default name.
  command
      .add_option("-o,--output", options.output,
                  "Output path (default: the earliest recording's path with \"_merged\" "
                  "before its extension); never overwritten")
      ->each([&options](const std::string&) { options.output_given = true; });
  command.add_flag("--keep-order", options.keep_order,
                   "Merge in the order given instead of by start time");
  command
      .add_option("--channels", options.channel_lists,
                  "Comma-separated channel names to merge instead of the derived selection; "
                  "write a comma inside a name as \\, (or use --channel)")
      // One list per --channels, so the recordings after it stay recordings.
      ->allow_extra_args(false);
  // A --channel value is never split, so a name such as "a,b" needs no escaping here.
  command
      .add_option("--channel", options.channel_names,
                  "A channel to merge, by its whole name (commas included); may be repeated")
      ->allow_extra_args(false);
  // With --raw the engine gets no loaded inputs to compare against (expected_inputs is null in
  // Merge), which is why a channel list must be given.
  command.add_flag("--raw", options.raw,
                   "Pass the files straight to the merge engine in the given order, without "
                   "loading or ordering them (needs --channels or --channel)");
  command.add_flag("--allow-mixed-subjects", options.allow_mixed_subjects,
                   "Merge recordings of more than one subject ID (refused otherwise)");
}

// The callback captures options and exit_code by reference. Both live in main's frame until parse
// returns, and the callback runs inside app.parse when this subcommand is chosen.
void AddMergeCommand(CLI::App& app, MergeCommandOptions& options, int& exit_code) {
  CLI::App* merge =
      app.add_subcommand("merge", "Merge consecutive recordings of one subject into one recording");
  AddRequestOptions(*merge, options.request);
  merge
      ->add_option("--log", options.log,
                   "Append every activity-log line to this file as it happens (never an input "
                   "or the output)")
      ->each([&options](const std::string&) { options.log_given = true; });
  // IsMember limits the value to the three words. When the option is absent, newer_release stays
  // empty, and NewerReleaseAnswerFor then asks only when standard input is a terminal.
  merge
      ->add_option("--newer-release", options.newer_release,
                   "Answer to the notice about a newer recorder release (default: ask when "
                   "standard input is a terminal, otherwise abort)")
      ->check(CLI::IsMember({"ask", "abort", "ignore"}));
  merge->add_flag("--strict", options.request.strict,
                  "Fail the merge when an input is damaged (otherwise a warning names the damage)");
  merge->add_flag("-q,--quiet", options.quiet, "No progress bar");
  merge->add_flag("--dry-run", options.dry_run,
                  "Write nothing: print what the merge would do, as 'plan' does");
  merge->footer(ExitCodesHelp(ExitCodeSubject::kMerge) + "\n");
  // RunMergeCommand's result becomes the program's exit code through main's exit_code.
  merge->callback([&options, &exit_code] { exit_code = RunMergeCommand(options); });
}

// plan shares every request option with merge through AddRequestOptions, so a plan describes
// exactly what the same merge line would do.
void AddPlanCommand(CLI::App& app, PlanCommandOptions& options, int& exit_code) {
  CLI::App* plan = app.add_subcommand(
      "plan",
      "Tell everything a merge would do, without writing anything: order and gaps, tick "
      "shifts, warnings, channels and why any is left out, checks, the output's size and the "
      "result");
  AddRequestOptions(*plan, options.request);
  plan->add_flag("--json", options.json, "Print one JSON object instead of text");
  plan->footer(ExitCodesHelp(ExitCodeSubject::kPlan) + "\n");
  plan->callback([&options, &exit_code] { exit_code = RunPlanCommand(options); });
}

// The streams are passed in here, while merge and plan write to the standard streams themselves.
void AddInfoCommand(CLI::App& app, InfoCommandOptions& options, int& exit_code) {
  CLI::App* info = app.add_subcommand(
      "info",
      "Describe recordings: size, subject, start and stop, counts, channels, and which "
      "channels a merge of all FILEs would include");
  info->add_flag("--json", options.json, "Print one JSON array instead of text");
  info->add_option("FILE", options.files, "Recordings (.tsd)")->required();
  info->footer(ExitCodesHelp(ExitCodeSubject::kInfo) + "\n");
  info->callback([&options, &exit_code] { exit_code = RunInfo(options, std::cout, std::cerr); });
}

// check takes the same FILE and --json shape as info, and its callback likewise passes std::cout
// and std::cerr.
void AddCheckCommand(CLI::App& app, CheckCommandOptions& options, int& exit_code) {
  CLI::App* check = app.add_subcommand(
      "check",
      "Read recordings whole and say whether they are damaged: every rule of the format, every "
      "segment link, the trailer of a failed merge; remarks on what a merge would drop");
  check->add_flag("--json", options.json, "Print one JSON array instead of text");
  check->add_option("FILE", options.files, "Recordings (.tsd)")->required();
  check->footer(ExitCodesHelp(ExitCodeSubject::kCheck) + "\n");
  check->callback([&options, &exit_code] { exit_code = RunCheck(options, std::cout, std::cerr); });
}

// batch keeps its own strict flag and output folder rather than MergeRequestOptions, because it
// builds a request for each group it finds.
void AddBatchCommand(CLI::App& app, BatchCommandOptions& options, int& exit_code) {
  CLI::App* batch = app.add_subcommand(
      "batch",
      "Merge an archive: find the recordings in folders, group them by subject and session, "
      "and merge each group as 'merge' would");
  batch->add_option("PATH", options.paths, "Recordings, and folders to search for *.tsd")
      ->required();
  // capture_default_str shows the struct's initial value in the help text, so that value is the
  // documented default.
  batch
      ->add_option("--max-gap", options.max_gap,
                   "A longer gap between two recordings of a subject starts a new session "
                   "(90m, 6h, 2d)")
      ->capture_default_str();
  batch
      ->add_option("-o,--output", options.output_folder,
                   "Folder to write every output into (never searched) instead of beside each "
                   "group's earliest recording")
      ->each([&options](const std::string&) { options.output_given = true; });
  batch->add_flag("--dry-run", options.dry_run,
                  "Write nothing: plan every group as 'plan' does and print what would be done");
  batch->add_flag("--json", options.json, "Print one JSON report instead of text");
  // The 1 to 64 range is checked at parse time, so a value outside it becomes a usage error with
  // exit code 2.
  batch->add_option("-j,--jobs", options.jobs, "Groups merged at once")
      ->capture_default_str()
      ->check(CLI::Range(1, 64));
  batch
      ->add_option("--log", options.log,
                   "Append every merge's activity-log lines to this file, each prefixed with its "
                   "group's output (never a recording or an output)")
      ->each([&options](const std::string&) { options.log_given = true; });
  batch
      ->add_option("--newer-release", options.newer_release,
                   "Answer to the notice about a newer recorder release, for every merge "
                   "(default: ask when standard input is a terminal, otherwise abort)")
      ->check(CLI::IsMember({"ask", "abort", "ignore"}));
  batch->add_flag("--strict", options.strict,
                  "A damaged input fails its group's merge, as merge --strict does");
  batch->add_flag("--retry-failed", options.retry_failed,
                  "Delete each output that a failed merge left (it ends with its FATAL ERROR "
                  "line) and merge its group again");
  batch->add_flag("-q,--quiet", options.quiet, "No progress bar");
  batch->footer(ExitCodesHelp(ExitCodeSubject::kBatch) + "\n");
  batch->callback([&options, &exit_code] { exit_code = RunBatchCommand(options); });
}

// repair requires both FILE and -o, so it never picks an output name of its own.
void AddRepairCommand(CLI::App& app, RepairCommandOptions& options, int& exit_code) {
  CLI::App* repair = app.add_subcommand(
      "repair",
      "Write a copy of a recording cut short that ends as a recording must: the whole packets "
      "it still has, and a summary packet that closes its last segment; FILE is never changed");
  repair->add_option("FILE", options.file, "The recording cut short (.tsd)")->required();
  repair
      ->add_option("-o,--output", options.output,
                   "The repaired copy; a new file, never an existing one or FILE")
      ->required();
  repair->add_flag("--dry-run", options.dry_run,
                   "Write nothing: tell what would be kept, cut and added");
  repair->add_flag("--json", options.json, "Print one JSON object instead of text");
  repair->footer(ExitCodesHelp(ExitCodeSubject::kRepair) + "\n");
  repair->callback(
      [&options, &exit_code] { exit_code = RunRepair(options, std::cout, std::cerr); });
}

// "kormerge-cli frobnicate" would only hear that a command is required: name it, and the
// commands there are.
std::optional<std::string> UnknownCommand(CLI::App& app, int argc, char** argv) {
  // With no arguments, or when the first one is an option such as --help or --version, the normal
  // parser handles the line.
  if (argc < 2 || argv[1][0] == '-') return std::nullopt;
  std::string names;
  // The filter accepts every subcommand, and the loop stops at the first name that matches. For
  // "frobnicate" it lists all six, giving "unknown command 'frobnicate'; the commands are merge,
  // plan, info, check, batch, repair".
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    if (command->get_name() == argv[1]) return std::nullopt;
    names += (names.empty() ? "" : ", ") + command->get_name();
  }
  // The user's word is escaped, so control bytes in argv cannot reach the terminal raw.
  return "unknown command '" + Escaped(argv[1]) + "'; the commands are " + names;
}

}  // namespace

int main(int argc, char** argv) {
  // Interrupt handling is set up first, before any file or stream is touched.
  platform::SetUpInterrupts();
  // Before anything is opened: a closed descriptor would be taken by the first file.
  const platform::ClosedStandardStreams closed = platform::OpenClosedStandardStreams();
  // Every return from main passes its exit code through standard_output.Finish, including the
  // early usage error.
  CheckedStandardOutput standard_output(closed.output);
  // argc and argv are replaced by the platform's command line. That object stays alive until main
  // returns, because UnknownCommand and parse read the replaced values.
  platform::CommandLine command_line(argc, argv);
  argc = command_line.Count();
  argv = command_line.Values();
  CLI::App app{"Merges consecutive recordings (.tsd) of one subject into one, and describes them.",
               "kormerge-cli"};
  // "/data/rec1.tsd" and "/o" are names and values, never options, on Windows too.
  app.allow_windows_style_options(false);
  // require_subcommand(1) makes "kormerge-cli" alone a parse error, which exits with kExitUsage.
  app.set_version_flag("--version", kKorMergeVersion);
  app.require_subcommand(1);
  app.footer("Run 'kormerge-cli COMMAND --help' for the options of a command.\n" +
             ExitCodesHelp(ExitCodeSubject::kProgram));

  // Each command runs from its callback and sets the exit code. Add a command here.
  int exit_code = 0;
  // The options structs live here because each command's callback keeps references to them and to
  // exit_code.
  MergeCommandOptions merge_options;
  PlanCommandOptions plan_options;
  InfoCommandOptions info_options;
  CheckCommandOptions check_options;
  BatchCommandOptions batch_options;
  RepairCommandOptions repair_options;
  AddMergeCommand(app, merge_options, exit_code);
  AddPlanCommand(app, plan_options, exit_code);
  AddInfoCommand(app, info_options, exit_code);
  AddCheckCommand(app, check_options, exit_code);
  AddBatchCommand(app, batch_options, exit_code);
  AddRepairCommand(app, repair_options, exit_code);

  // This runs before parse, so an unknown word gets its own message listing the commands. It
  // returns kExitUsage without parsing.
  if (const std::optional<std::string> unknown = UnknownCommand(app, argc, argv)) {
    std::cerr << "kormerge-cli: " << *unknown << "\n";
    return standard_output.Finish(kExitUsage);
  }
  try {
    // A successful parse runs the chosen command's callback, which has already stored its exit
    // code by the time parse returns.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here with 0; every usage error is 2.
    exit_code = app.exit(error) == 0 ? kExitDone : kExitUsage;
  }
  // exit_code keeps its initial 0 only when no command ran, which a successful parse with
  // require_subcommand(1) does not allow.
  return standard_output.Finish(exit_code);
}
