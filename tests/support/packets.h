#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/records.h"

namespace test_support {

// One packet of a recording, where it lies in the file.
struct FilePacket {
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;

  uint16_t Tag() const { return PacketPrefixView(bytes.data()).tag(); }
  uint16_t Size() const { return PacketPrefixView(bytes.data()).size(); }
  // The packet seen through the fields of its kind.
  template <template <class> class Fields>
  PacketView<Fields, const uint8_t> As() const {
    return PacketView<Fields, const uint8_t>(bytes.data());
  }
  auto AsStart() const { return As<StartPacketFields>(); }
  auto AsSummary() const { return As<SummaryFields>(); }
  auto AsTick() const { return As<TickPacketFields>(); }
};

// A recording cut into its header, its packets (channel headers included), and whatever
// follows the last packet that is framed completely (the FATAL ERROR trailer of a failed run,
// for instance).
struct ParsedRecording {
  KorFileHeader header;
  std::vector<FilePacket> packets;
  std::vector<uint8_t> rest;

  std::vector<FilePacket> WithTag(uint16_t tag) const;
  std::vector<uint16_t> Tags() const;
  bool Contains(const std::vector<uint8_t>& packet_bytes) const;
};

ParsedRecording ParseRecording(const std::vector<uint8_t>& bytes);

// The bytes of one complete packet: prefix with `tag` and its size, then `payload`.
std::vector<uint8_t> PacketBytes(uint16_t tag, const std::vector<uint8_t>& payload);

// A packet of `size` bytes with `tag`, zeros after the prefix.
std::vector<uint8_t> EmptyPacket(uint16_t tag, uint16_t size);

std::string ToText(const std::vector<uint8_t>& bytes);
bool EndsWith(const std::vector<uint8_t>& bytes, const std::string& tail);

}  // namespace test_support
