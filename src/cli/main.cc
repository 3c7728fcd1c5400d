// kormerge-cli: merges consecutive recordings in scripts and on machines without a screen.

#include <CLI/CLI.hpp>

#include "cli/info_command.h"
#include "cli/merge_command.h"

int main(int argc, char** argv) {
  CLI::App app{"Merges consecutive recordings (.tsd) of one subject into one, and describes them.",
               "kormerge-cli"};
  app.set_version_flag("--version", KORMERGE_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Run 'kormerge-cli COMMAND --help' for the options of a command.\n"
      "Exit codes: 0 done; 1 the merge ran and failed; 2 usage error or a file failed to "
      "load.");

  // Each command sets the exit code from its callback. Add a command here, one line each.
  int exit_code = 0;
  RegisterMergeCommand(app, exit_code);
  RegisterInfoCommand(app, exit_code);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here with 0; every usage error is 2.
    return app.exit(error) == 0 ? 0 : 2;
  }
  return exit_code;
}
