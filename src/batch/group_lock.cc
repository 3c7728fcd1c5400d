#include "batch/group_lock.h"

#include <cstdint>
#include <string_view>

#include "platform/folder_of.h"

namespace {

constexpr std::string_view kSuffix = ".kormerge-lock";
constexpr size_t kLongestName = 255;  // NAME_MAX of every file system we write to

// FNV-1a: the same name gives the same lock in every run, whichever program runs it.
uint64_t NameHash(std::string_view name) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

}  // namespace

std::string GroupLockPath(const std::string& output) {
  const std::string name = platform::FileNameOf(output);
  if (name.size() + kSuffix.size() <= kLongestName) return output + std::string(kSuffix);
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(16, '0');
  uint64_t hash = NameHash(name);
  for (size_t i = hex.size(); i-- > 0; hash >>= 4) hex[i] = kDigits[hash & 0xf];
  return platform::FolderPrefixOf(output) + "kormerge-" + hex + std::string(kSuffix);
}

std::string BusyReason(const std::string& holder, const std::string& lock_path) {
  return "another run is merging it (" + (holder.empty() ? "a lock" : holder) + " holds " +
         lock_path + ")";
}
