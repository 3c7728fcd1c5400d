#include "window_model/window_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "batch/file_system_views.h"
#include "merge/default_output_path.h"
#include "merge/merge_setup.h"
#include "merge/output_name.h"
#include "platform/file_error.h"
#include "platform/same_file.h"
#include "recording/loaded_recording.h"
#include "recording/records.h"
#include "repair/repair_plan.h"

namespace {

// Reads up to `count` bytes of `path` from `offset`; fewer when the file is shorter.
std::string ReadBytes(const std::string& path, uint64_t offset, size_t count,
                      platform::FileSystem& files) {
  try {
    const std::unique_ptr<platform::InputFile> file = files.OpenInput(path);
    std::string bytes(count, '\0');
    file->Seek(offset);
    bytes.resize(file->Read(bytes.data(), count));
    file->Abort();
    return bytes;
  } catch (const platform::FileError&) {
    return {};
  }
}

uint64_t FileLength(const std::string& path, platform::FileSystem& files) {
  const std::optional<platform::FileIdentity> identity = files.IdentityOf(path);
  return identity ? identity->size : 0;
}

}  // namespace

std::string ResolveOutputPath(const std::string& name, const std::string& earliest) {
  if (name.empty() || IsBlankName(name) || earliest.empty()) return name;
  std::filesystem::path path(name);
  if (path.is_relative()) path = std::filesystem::path(earliest).parent_path() / path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // Not normalised: ".." after a symbolic link is for the system to resolve.
  return (error ? path : absolute).string();
}

std::string FreeOutputPath(const std::string& earliest, platform::FileSystem& files) {
  const std::string first = DefaultOutputPath(earliest);
  if (!files.PathExists(first)) return first;
  // The proposal always ends with an extension after "_merged".
  const size_t dot = first.rfind('.');
  for (int number = 2; number < 1000; ++number) {
    const std::string next =
        first.substr(0, dot) + "-" + std::to_string(number) + first.substr(dot);
    if (!files.PathExists(next)) return next;
  }
  return first;
}

std::string AbsoluteFile(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  // Not normalised: ".." after a symbolic link is for the system to resolve.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

void AddDistinctFile(std::vector<std::string>& files, const std::string& path,
                     platform::FileSystem& file_system) {
  const bool known = std::any_of(files.begin(), files.end(), [&](const std::string& file) {
    return platform::SameFile(file, path, file_system);
  });
  if (!known) files.push_back(path);
}

bool IsRepairedCopyOf(const std::string& copy, const std::string& original, const RepairPlan& plan,
                      platform::FileSystem& files) {
  if (!plan.Repairable() || FileLength(copy, files) != plan.OutputSize()) return false;
  LoadedRecording loaded(files);
  if (!loaded.Load(copy)) return false;
  // Headers and the first packets alike: the copy starts as the original does.
  constexpr size_t kCompared = 64 * 1024;
  const size_t count = size_t(std::min<uint64_t>(kCompared, plan.salvage_point));
  const std::string head = ReadBytes(original, 0, count, files);
  return head.size() == count && ReadBytes(copy, 0, count, files) == head;
}

MergePlan WholePlanOf(const std::vector<std::string>& paths, platform::FileSystem& files,
                      const StopRequest& stop) {
  MergeSetup setup = SetUpLoaded(LoadRecordingSet(paths, MergeOrder::kByStartTime, files));
  MergeRequest request;
  request.files = setup.files;
  WithoutFileSystemEntry without_output(files, setup.output);
  // Against an output that only counts, so that the plan knows what the merge will drop.
  return PlanMerge(setup, request, without_output, &stop);
}
