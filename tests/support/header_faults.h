#pragma once

// The faults of a file header that the reader, the merge and the checker all reject, with the
// words each of them gives: one row per fault, and every consumer runs every row. A row's
// `edit` is applied to a recording's builder before anything follows the headers.

#include <cstdint>
#include <functional>
#include <vector>

#include "samples/recording_builder.h"

namespace test_support {

struct HeaderFault {
  const char* name;
  std::function<void(RecordingBuilder&)> edit;
  const char* reader_text;  // the reader's, after "<path>: "; the checker quotes it
  const char* merge_text;   // the merge's, after "<path>: "
  const char* check_rule;   // the checker's rule id
};

inline const std::vector<HeaderFault>& HeaderFaults() {
  constexpr const char* kTsdFile = "File header not recognized... This is not a HX-KOR tsd file.";
  constexpr const char* kFile = "File header not recognized... This is not a HX-KOR file.";
  constexpr const char* kByteOrder = "Byte endian mode not supported";
  constexpr const char* kTag = "Illegal header tag";
  constexpr const char* kVersion = "Unsupported file version";
  constexpr const char* kTooMany = "Too many channels";
  using B = RecordingBuilder;
  // clang-format off
  static const std::vector<HeaderFault> faults = {
      {"MagicKOR1", [](B& b) { b.header().setMagic("KOR1"); }, kTsdFile, kFile, "magic"},
      {"MagicKOR3", [](B& b) { b.header().setMagic("KOR3"); }, kTsdFile, kFile, "magic"},
      {"MagicInLowerCase", [](B& b) { b.header().setMagic("kOR2"); }, kTsdFile, kFile, "magic"},
      {"BigEndianMarker", [](B& b) { b.header().setByteOrder(0x01020304); }, kByteOrder, kByteOrder, "byte-order"},
      {"HeaderTag0101", [](B& b) { b.header().setTag(0x0101); }, kTag, kTag, "header-tag"},
      {"HeaderTag2", [](B& b) { b.header().setTag(2); }, kTag, kTag, "header-tag"},
      {"Version2", [](B& b) { b.header().setVersion(2); }, kVersion, kVersion, "file-version"},
      {"VersionAllOnes", [](B& b) { b.header().setVersion(0xFFFFFFFF); }, kVersion, kVersion, "file-version"},
      {"Channels22", [](B& b) { b.HeaderChannelCount(22); }, kTooMany, kTooMany, "too-many-channels"},
      {"ChannelsHighBit", [](B& b) { b.HeaderChannelCount(0x80000000); }, kTooMany, kTooMany, "too-many-channels"},
      // With several faults the first rule in order names the failure.
      {"MagicBeforeByteOrder", [](B& b) { b.header().setMagic("KOR1"); b.header().setByteOrder(0); }, kTsdFile, kFile, "magic"},
      {"ByteOrderBeforeTag", [](B& b) { b.header().setByteOrder(0); b.header().setTag(2); }, kByteOrder, kByteOrder, "byte-order"},
      {"TagBeforeVersion", [](B& b) { b.header().setTag(0); b.header().setVersion(7); }, kTag, kTag, "header-tag"},
      {"VersionBeforeChannels", [](B& b) { b.header().setVersion(2); b.HeaderChannelCount(99); }, kVersion, kVersion, "file-version"},
  };
  // clang-format on
  return faults;
}

}  // namespace test_support
