// The proposed output path: "_merged" before the file name's extension.

#include "merge/default_output_path.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(DefaultOutputPath, InsertsMergedBeforeTheExtensionOfTheFileNameOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"/data/rec1.tsd", "/data/rec1_merged.tsd"},
      {"/Data/REC1.TSD", "/Data/REC1_merged.TSD"},
      {"rec1.tsd", "rec1_merged.tsd"},
      {"/data/rec.1.tsd", "/data/rec.1_merged.tsd"},
      {"/data/rec1.", "/data/rec1_merged."},
      // No "." in the file name: dots in folder names are not extensions.
      {"/data/rec1", "/data/rec1_merged.tsd"},
      {"rec1", "rec1_merged.tsd"},
      {"/data.old/rec1", "/data.old/rec1_merged.tsd"},
      {"/data.old/rec1.tsd", "/data.old/rec1_merged.tsd"},
      {"./rec1", "./rec1_merged.tsd"},
      {"../x.y/rec1", "../x.y/rec1_merged.tsd"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(DefaultOutputPath(path), expected) << path;
  }
}

}  // namespace
