#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/recording_checker.h"

namespace test_support {

// The checker's report on `bytes`, fed in pieces of `piece` bytes (0: all at once).
inline CheckReport CheckBytes(const std::vector<uint8_t>& bytes, size_t piece = 0,
                              LinkRule links = LinkRule::kTolerant) {
  RecordingChecker checker(links);
  if (piece == 0) piece = bytes.size();
  for (size_t at = 0; at < bytes.size(); at += piece) {
    checker.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
  }
  return checker.Finish();
}

}  // namespace test_support
