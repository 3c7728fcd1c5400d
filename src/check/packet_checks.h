#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check/chain_checks.h"
#include "check/check_report.h"
#include "recording/drop_rules.h"
#include "recording/records.h"

class FindingLog;

// The rules on the packets of a recording once they are framed: what each kind must hold, the
// packets a merge drops and why, ticks that run backwards, and the segment chain. Sees every
// complete packet after the file header, the channel headers included, in file order.
class PacketChecks {
 public:
  // The most of a packet that any rule reads: a whole summary packet.
  static constexpr size_t kHeadSize = KorSummary::kSize;

  PacketChecks(FindingLog& log, LinkRule links) : log_(log), chain_(log, links) {}

  void OnFileHeader(const KorFileHeader& header);
  // One of the channel headers right after the file header, as the reader accepts them, at
  // `offset`.
  void OnChannelHeader(uint64_t offset, const KorChannelHeader& channel);
  // A complete packet of the stream at `offset`; `head` holds its first min(size, kHeadSize)
  // bytes.
  void OnPacket(uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head) {
    last_offset_ = offset;
    last_tag_ = tag;
    last_size_ = size;
    if (tag & kDataPacketBit) return OnDataPacket(offset, tag, size);
    OnStructure(offset, tag, size, head);
  }
  // The stream ended at `end`, right after its last complete packet.
  void OnEnd(uint64_t end);
  // The segments and the packets by kind.
  void WriteTo(CheckReport& report);

 private:
  void OnDataPacket(uint64_t offset, uint16_t tag, uint16_t size);
  void OnStructure(uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head);
  void OnStreamChannelHeader(uint64_t offset);
  void OnTick(uint64_t offset, uint32_t tick);
  // A packet that a merge drops, as a remark of the drop table's reason. `head` may be null
  // where the reason does not read the packet.
  void ReportDrop(DropKind kind, uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head);
  std::string DropMessage(DropKind kind, uint64_t offset, uint16_t tag, uint16_t size,
                          const uint8_t* head) const;
  std::string DropCause(DropKind kind, uint64_t offset, uint16_t tag, uint16_t size,
                        const uint8_t* head) const;
  void BeforeFirstStart(uint64_t offset, uint16_t tag);
  void Count(PacketKind kind) { ++packets_[static_cast<size_t>(kind)]; }

  FindingLog& log_;
  ChainChecks chain_;
  uint32_t release_ = 0;
  uint32_t channel_count_ = 0;
  // Channel numbers whose header's index marks data packets (bit 15 set).
  std::array<bool, kMaxChannels> data_channels_{};
  // Until the first packet that is not a channel header.
  bool in_channel_headers_ = true;
  bool has_tick_ = false;
  uint32_t last_tick_ = 0;
  uint64_t last_tick_offset_ = 0;
  uint64_t last_offset_ = 0;  // of the last complete packet; 0: none yet
  uint16_t last_tag_ = 0;
  uint16_t last_size_ = 0;
  PacketCounts packets_{};
  // The names of the channel headers after the file header, with their offsets.
  std::vector<std::pair<std::string, uint64_t>> channel_names_;
};
