// Repairs arbitrary bytes as a recording cut short. Never a crash, and: what is written passes the
// checker, is the file's own bytes up to the salvage point plus at most one summary packet, and
// is written only for a file the plan calls repairable; nothing to repair only for a file the
// checker passes; the file itself is never changed, and nothing staged is left behind.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "check/recording_checker.h"
#include "repair/repair.h"
#include "support/fake_file_system.h"

namespace {

const std::string kPath = "/fuzz/cut.tsd";
const std::string kOutput = "/fuzz/cut_repaired.tsd";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const test_support::FakeFileSystem::Bytes bytes(data, data + size);
  test_support::FakeFileSystem files;
  files.AddFile(kPath, bytes);
  // Buffers as small as they go, so that the copy crosses them.
  const RepairResult result = Repair(kPath, kOutput, {.file_system = &files, .buffer_capacity = 1});
  const RepairPlan& plan = result.plan;

  RecordingChecker input_checker;
  input_checker.Feed(data, size);
  const CheckReport& input = input_checker.Finish();
  FUZZ_CHECK((plan.verdict == RepairVerdict::kNothingToRepair) == !input.damaged);
  FUZZ_CHECK(files.Contents(kPath) == bytes);
  FUZZ_CHECK(!files.Holds(kOutput + ".kormerge-partial"));
  FUZZ_CHECK(result.written == files.Holds(kOutput));
  if (!result.written) {
    FUZZ_CHECK(!plan.Repairable() || !result.error.empty());
    return 0;
  }
  FUZZ_CHECK(plan.Repairable());
  FUZZ_CHECK(plan.salvage_point <= size && plan.file_size == size);
  const test_support::FakeFileSystem::Bytes output = files.Contents(kOutput);
  FUZZ_CHECK(output.size() == plan.OutputSize());
  FUZZ_CHECK(std::equal(bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(plan.salvage_point),
                        output.begin()));
  RecordingChecker output_checker;
  output_checker.Feed(output.data(), output.size());
  FUZZ_CHECK(!output_checker.Finish().damaged);
  return 0;
}
