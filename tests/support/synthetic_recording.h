#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fake_file_system.h"

namespace test_support {

// A recording described as pieces of bytes, each repeated; its bytes exist only while read, so a
// recording of several GiB costs no memory and no disk.
struct SyntheticRecording {
  struct Piece {
    std::vector<uint8_t> bytes;
    uint64_t repeat = 1;
  };
  std::vector<Piece> pieces;

  uint64_t Length() const;
  void CopyAt(uint64_t offset, uint8_t* out, size_t count) const;
  // Adds it to `files` as a generated file.
  void AddTo(FakeFileSystem& files, const std::string& path) const;
};

}  // namespace test_support
