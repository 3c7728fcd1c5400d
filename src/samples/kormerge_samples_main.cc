// kormerge-samples: writes consecutive sample recordings of one subject, for demos, manual
// tests and the benchmark.

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>

#include "platform/exit_status.h"
#include "platform/process.h"
#include "platform/standard_streams.h"
#include "samples/sample_recordings.h"

int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  // argc and argv are replaced by the platform's own view of the command line before CLI11 parses
  // them.
  platform::CommandLine command_line(argc, argv);
  argc = command_line.Count();
  argv = command_line.Values();
  CLI::App app{"Writes consecutive sample recordings (.tsd) of one subject into DIR.",
               "kormerge-samples"};
  // With slash-style options off, an argument such as a path starting with '/' is read as DIR, not
  // as an option.
  app.allow_windows_style_options(false);
  std::string directory;
  SampleOptions options;
  app.add_option("DIR", directory, "Folder to write into; created when missing")->required();
  app.add_option("--files", options.files, "Number of consecutive recordings")
      ->capture_default_str()
      ->check(CLI::Range(1, 99));
  app.add_option("--minutes", options.minutes, "Length of each recording in minutes")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--seed", options.seed, "Seed; the same seed writes the same bytes")
      ->capture_default_str();
  // No default is shown in the help, and the help text says this overrides --minutes.
  app.add_option("--size-mib", options.size_mib,
                 "Make each file about this many MiB instead (overrides --minutes)")
      ->check(CLI::Range(1, 3800));
  app.add_option("--subject", options.subject,
                 "Subject ID of the recordings, and the start of their names")
      ->capture_default_str();
  app.add_flag("--force", options.force, "Replace files that exist already");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help or the error and returns 0 for a help request, so help ends with
    // kExitDone and any other parse error with kExitUsage.
    return app.exit(error) == 0 ? kExitDone : kExitUsage;
  }

  try {
    // One line per file written: path, tab, size; std::endl flushes so each line appears as its
    // file is done.
    WriteSampleRecordings(directory, options, [](const WrittenSample& sample) {
      std::cout << sample.path << "\t" << sample.size << " bytes" << std::endl;
    });
  } catch (const std::exception& error) {
    std::cerr << "kormerge-samples: " << error.what() << "\n";
    return kExitFailed;
  }
  return kExitDone;
}
