#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "recording/loaded_recording.h"
#include "samples/recording_builder.h"
#include "support/temp_dir.h"

// Writes the builder's recording into `dir` as `name` and loads it; a load failure fails the test.
inline std::unique_ptr<LoadedRecording> LoadRecording(const test_support::TempDir& dir,
                                                      const std::string& name,
                                                      RecordingBuilder& builder) {
  std::string path = dir.Path(name);
  builder.WriteFile(path);
  auto recording = std::make_unique<LoadedRecording>();
  EXPECT_TRUE(recording->Load(path)) << recording->ErrorText();
  return recording;
}
