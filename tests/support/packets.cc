/*
 * Splits recording bytes into a header, whole packets and a leftover tail, and builds packet bytes
 * from a tag with a size or a payload. ParseRecording walks the prefixes one packet at a time, and
 * the ParsedRecording queries then scan the packets in file order.
 */
#include "support/packets.h"

#include <algorithm>

namespace test_support {

std::vector<FilePacket> ParsedRecording::WithTag(uint16_t tag) const {
  std::vector<FilePacket> found;
  for (const FilePacket& packet : packets) {
    if (packet.Tag() == tag) found.push_back(packet);
  }
  return found;
}

std::vector<uint16_t> ParsedRecording::Tags() const {
  std::vector<uint16_t> tags;
  for (const FilePacket& packet : packets) tags.push_back(packet.Tag());
  return tags;
}

// Compares whole packets, prefix included, so the same payload under another tag does not match.
bool ParsedRecording::Contains(const std::vector<uint8_t>& packet_bytes) const {
  return std::any_of(packets.begin(), packets.end(),
                     [&](const FilePacket& packet) { return packet.bytes == packet_bytes; });
}

ParsedRecording ParseRecording(const std::vector<uint8_t>& bytes) {
  ParsedRecording parsed;
  // Input shorter than a header fills only its first bytes, the rest of the header keeps what a
  // fresh KorFileHeader holds, and the walk starts at the end of the input.
  size_t at = std::min<size_t>(bytes.size(), KorFileHeader::kSize);
  std::copy_n(bytes.begin(), at, parsed.header.bytes.begin());
  while (bytes.size() - at >= kPacketPrefixSize) {
    const uint16_t size = PacketPrefixView(bytes.data() + at).size();
    // The walk stops at a size the prefix rules reject or at a packet that runs past the end: with
    // 10 bytes left and a declared size of 12, those 10 bytes become rest.
    if (!IsValidPacketSize(size) || size > bytes.size() - at) break;
    const auto begin = bytes.begin() + static_cast<ptrdiff_t>(at);
    parsed.packets.push_back({at, std::vector<uint8_t>(begin, begin + size)});
    at += size;
  }
  parsed.rest.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.end());
  return parsed;
}

std::vector<uint8_t> PacketBytes(uint16_t tag, const std::vector<uint8_t>& payload) {
  // The declared size is the payload length plus 4, so a 6-byte payload declares 10.
  std::vector<uint8_t> bytes = EmptyPacket(tag, static_cast<uint16_t>(payload.size() + 4));
  // Byte by byte: GCC 12 takes a bulk copy of an empty payload for one out of bounds.
  for (size_t i = 0; i < payload.size(); ++i) bytes[kPacketPrefixSize + i] = payload[i];
  return bytes;
}

std::vector<uint8_t> EmptyPacket(uint16_t tag, uint16_t size) {
  // The vector is never shorter than a prefix, so the copy below fits; EmptyPacket(tag, 0) gives a
  // prefix-sized packet whose prefix still declares 0.
  std::vector<uint8_t> bytes(std::max<size_t>(size, kPacketPrefixSize), 0);
  KorPacketPrefix prefix;
  prefix.setTag(tag);
  prefix.setSize(size);
  std::copy(prefix.bytes.begin(), prefix.bytes.end(), bytes.begin());
  return bytes;
}

std::string ToText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

bool EndsWith(const std::vector<uint8_t>& bytes, const std::string& tail) {
  return bytes.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<ptrdiff_t>(tail.size()));
}

}  // namespace test_support
