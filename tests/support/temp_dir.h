#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Root() const { return path_; }
  // The path of `name` inside the folder, in the system's form (on Windows with backslashes,
  // "a/b" included); nothing is created.
  std::string Path(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace test_support
