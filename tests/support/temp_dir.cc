/*
 * Creates a randomly named test folder under the system temporary directory, builds paths inside
 * it in the platform's form, and removes the whole tree on destruction, ignoring failures.
 */
#include "support/temp_dir.h"

#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/native_path.h"

namespace test_support {

TempDir::TempDir() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Up to 100 names of at most nine random digits are tried. A real error, not a taken name, ends
  // the search, and the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = base / ("kormerge-test-" + std::to_string(random() % 1'000'000'000));
    std::error_code error;
    // False without an error when the name is taken: another one is tried.
    if (!fs::create_directory(folder, error)) {
      if (error) break;
      continue;
    }
    fs::permissions(folder, fs::perms::owner_all, error);
    path_ = platform::Utf8Path(folder);
    return;
  }
  throw std::runtime_error("cannot create a temporary folder in " + platform::Utf8Path(base));
}

std::string TempDir::Path(const std::string& name) const {
#ifdef _WIN32
  std::string path = path_ + "\\" + name;
  // Each slash becomes a backslash, so "a/b" gives root\a\b.
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
#else
  return path_ + "/" + name;
#endif
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(platform::NativePath(path_), ignored);
}

}  // namespace test_support
