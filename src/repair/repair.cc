/*
 * Repair first checks the output name, then plans with PlanRepair, and only a repairable plan
 * reaches RepairRun. RepairRun streams the input's first salvage_point bytes, plus the planned
 * closing summary when the plan closes the segment, into a staged output whose every written byte
 * is tapped into a RecordingChecker. Only after a flush, a clean check and completion is the
 * staged file renamed to the output name and its folder synced. Any RepairError or FileError lands
 * in the shared RepairResult, and GiveUp then aborts the input and deletes the staged file unless
 * it was already renamed or kept.
 */
#include "repair/repair.h"

#include <algorithm>
#include <cerrno>

#include "check/recording_checker.h"
#include "merge/buffered_input.h"
#include "merge/default_output_path.h"
#include "merge/merge_messages.h"
#include "merge/output_name.h"
#include "merge/staged_output.h"
#include "merge/stop_request.h"
#include "platform/file_error.h"

namespace {

// A failure of the write, in words for the person who asked for it.
struct RepairError {
  std::string text;
  // Left 0 by the repair's own checks: a changed input, a short read, a failed check or a stop.
  int system_error = 0;
};

// One repair's write: from the plan to the repaired file under the output's name.
class RepairRun {
 public:
  RepairRun(const std::string& path, const std::string& output, const RepairOptions& options,
            RepairResult& result);
  void Run();

 private:
  void CopyKeptBytes();
  void CompleteOutput();
  void ThrowIfStopped() const;
  void ThrowIfWriteFailed();
  void GiveUp() noexcept;
  BufferedOutput& Out() { return staged_.Stream(); }

  // Held by reference, so the caller's strings must outlive the run, as they do inside Repair.
  const std::string& path_;
  const std::string& output_;
  platform::FileSystem& file_system_;
  const StopRequest* const stop_;
  // Never smaller than kMaxPacketSize when a size was asked for.
  const size_t capacity_;
  RepairResult& result_;
  BufferedInput input_;
  StagedOutput staged_;
  RecordingChecker checker_;  // sees every byte of the repaired file as it reaches the disk
  // Set once the staged file is under the output's name or recorded in kept_at, so that GiveUp
  // leaves it in place.
  bool renamed_ = false;
};

RepairRun::RepairRun(const std::string& path, const std::string& output,
                     const RepairOptions& options, RepairResult& result)
    : path_(path),
      output_(output),
      file_system_(options.file_system ? *options.file_system : platform::DefaultFileSystem()),
      stop_(options.stop),
      capacity_(options.buffer_capacity == 0
                    ? BufferedInput::kDefaultCapacity
                    : std::max<size_t>(options.buffer_capacity, kMaxPacketSize)),
      result_(result),
      input_(capacity_),
      staged_(file_system_, output, capacity_) {
  // The kept bytes go out from the input's buffers, and must be out before a buffer is reused.
  input_.OnRefill([this] { Out().HandOver(); });
}

void RepairRun::Run() {
  try {
    input_.Start(file_system_.OpenInput(path_));
    // The plan came from an earlier open, so a different identity means its salvage point may no
    // longer describe this file.
    if (input_.File()->Identity() != result_.plan.identity) {
      throw RepairError{path_ + ": changed since it was read"};
    }
    try {
      staged_.Create();
    } catch (const platform::FileError& error) {
      throw RepairError{error.Text(), error.SystemError()};
    }
    // Installed after creation and before the first byte, so the checker sees the output from its
    // start.
    Out().Tap([this](const uint8_t* data, size_t count) { checker_.Feed(data, count); });
    CopyKeptBytes();
    CompleteOutput();
    // Reached only when CompleteOutput returns, after both the rename and the folder sync
    // succeeded.
    result_.written = true;
  } catch (const RepairError& error) {
    result_.error = error.text;
    result_.system_error = error.system_error;
    GiveUp();
  } catch (const platform::FileError& error) {
    result_.error = error.Text();
    result_.system_error = error.SystemError();
    GiveUp();
  }
}

void RepairRun::CopyKeptBytes() {
  const RepairPlan& plan = result_.plan;
  const platform::FileIdentity opened = input_.File()->Identity();
  // Copies exactly salvage_point bytes in blocks of at most capacity_; e.g. 10000 bytes with a
  // capacity of 4096 go out as 4096, 4096 and 1808.
  for (uint64_t left = plan.salvage_point; left > 0;) {
    ThrowIfStopped();
    // Peek may return fewer bytes than asked, so only what it returned is written and consumed.
    const size_t got = input_.Peek(static_cast<size_t>(std::min<uint64_t>(capacity_, left)));
    if (got == 0) throw RepairError{path_ + ": ended early while it was read"};
    Out().WriteBorrowed(input_.Data(), got);
    input_.Consume(got);
    left -= got;
    // Checked after each block, so a failing disk stops the copy early.
    ThrowIfWriteFailed();
  }
  // The closing summary follows the kept bytes directly, so it is the last packet of the output.
  if (plan.closed) Out().Write(plan.closing_summary.data(), KorSummary::kSize);
  Out().Settle();
  // Compared with the identity taken before the copy, which catches a file changed during the
  // read.
  if (input_.File()->Identity() != opened) throw RepairError{path_ + ": changed while it was read"};
  input_.Close();
}

// Only a file that is whole, passes the check and is on the disk takes the output's name.
void RepairRun::CompleteOutput() {
  ThrowIfStopped();
  // A false Flush is turned into an error carrying the system's reason.
  if (!Out().Flush()) ThrowIfWriteFailed();
  // Finish comes after the flush, once the checker has been fed every byte.
  const CheckReport& check = checker_.Finish();
  if (check.damaged) {
    throw RepairError{output_ +
                      ": the repaired file fails its check: " + check.first_damage->message};
  }
  if (!staged_.Complete()) ThrowIfWriteFailed();
  // A stop asked for during the check or sync still keeps the name from being taken.
  ThrowIfStopped();
  try {
    staged_.Rename();
  } catch (const platform::FileError& error) {
    // Something took the name meanwhile: it stays, and so does the repaired file.
    result_.kept_at = staged_.StagedPath();
    // The staged file now belongs to kept_at, so GiveUp must not remove it.
    renamed_ = true;
    // EEXIST means the rename would not replace an existing file; any other error is passed on in
    // the platform's words.
    throw RepairError{error.SystemError() == EEXIST
                          ? output_ +
                                ": output file appeared during the repair; the repaired "
                                "file is kept at " +
                                result_.kept_at
                          : error.Text(),
                      error.SystemError()};
  }
  // From here the output name is taken: a failed folder sync is still reported as an error, but
  // the file keeps its name.
  renamed_ = true;
  try {
    staged_.SyncFolder();
  } catch (const platform::FileError& error) {
    throw RepairError{output_ +
                          ": the repaired file is written, but its name may not survive "
                          "a power loss: " +
                          error.Text(),
                      error.SystemError()};
  }
}

void RepairRun::ThrowIfStopped() const {
  if (stop_ && stop_->Requested()) throw RepairError{StopMessage(stop_->Reason())};
}

void RepairRun::ThrowIfWriteFailed() {
  if (!Out().Failed()) return;
  throw RepairError{output_ + ": could not write the repaired file", Out().SystemError()};
}

// Nothing half-written is left behind: the original is untouched, and the staged copy is ours.
void RepairRun::GiveUp() noexcept {
  input_.Abort();
  // With nothing created there is nothing to remove; after the rename the file is either the
  // output or kept_at.
  if (!staged_.Created() || renamed_) return;
  Out().Close();
  // A staged file that cannot be removed is reported through kept_at.
  if (!file_system_.RemoveFile(staged_.StagedPath())) result_.kept_at = staged_.StagedPath();
}

}  // namespace

std::string OutputNameProblem(const std::string& path, const std::string& output,
                              platform::FileSystem& file_system, bool& usage) {
  // The input path is passed so that an output naming the input itself is caught.
  const OutputVerdict verdict = CheckOutputName(output, {path}, file_system);
  usage = verdict.IsAboutTheName();
  if (verdict.problem == OutputProblem::kIsInput) {
    return "output file is the recording to repair: a repair never writes over it";
  }
  return OutputProblemText(verdict);
}

std::string FreeRepairedPath(const std::string& path, platform::FileSystem& file_system) {
  std::string name = PathWithNameSuffix(path, "_repaired");
  // Tries _repaired-2, -3 and on, stopping at the first name that does not exist, up to 99.
  for (int number = 2; file_system.PathExists(name) && number <= 99; ++number) {
    name = PathWithNameSuffix(path, "_repaired-" + std::to_string(number));
  }
  return name;
}

RepairResult Repair(const std::string& path, const std::string& output,
                    const RepairOptions& options) {
  platform::FileSystem& file_system =
      options.file_system ? *options.file_system : platform::DefaultFileSystem();
  RepairResult result;
  // Before anything is read: a name that cannot be created fails at once.
  result.error = OutputNameProblem(path, output, file_system, result.usage);
  if (!result.error.empty()) return result;
  result.plan = PlanRepair(path, file_system, options.stop);
  // Nothing to repair is not a failure: error stays empty and written stays false.
  if (result.plan.verdict == RepairVerdict::kNothingToRepair) return result;
  if (!result.plan.Repairable()) {
    result.error = result.plan.reason;
    return result;
  }
  // The run fills result in place by reference, so it is returned only after Run finishes.
  RepairRun run(path, output, options, result);
  run.Run();
  return result;
}
