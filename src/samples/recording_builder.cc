#include "samples/recording_builder.h"

#include <fstream>
#include <ostream>
#include <stdexcept>

RecordingBuilder::RecordingBuilder() {
  uint8_t* h = header_.data();
  h[0] = 'K', h[1] = 'O', h[2] = 'R', h[3] = '2';
  header_.SetU32At(4, kByteOrderMark);
  header_.SetU16At(8, kTagFileHeader);
  header_.SetU32At(KorFileHeader::kReleaseOffset, 5);
  header_.SetU32At(144, 1);
  StartTime(MakeTimeStamp(2012, 6, 20, 9, 0, 0));
  Subject("SUBJ-001");
}

RecordingBuilder& RecordingBuilder::Release(uint32_t release) {
  header_.SetU32At(KorFileHeader::kReleaseOffset, release);
  return *this;
}

RecordingBuilder& RecordingBuilder::StartTime(const KorTimeStamp& time) {
  time.ToBytes(header_.data() + KorFileHeader::kStartTimeOffset);
  return *this;
}

RecordingBuilder& RecordingBuilder::Subject(const std::string& subject) {
  for (size_t i = 0; i < 20; ++i) {
    header_.bytes[120 + i] = i < subject.size() ? static_cast<uint8_t>(subject[i]) : 0;
  }
  return *this;
}

RecordingBuilder& RecordingBuilder::HeaderChannelCount(uint32_t count) {
  header_.setChannelCount(count);
  header_count_overridden_ = true;
  return *this;
}

KorChannelHeader RecordingBuilder::ChannelHeader(const ChannelFields& fields) {
  KorChannelHeader channel;
  channel.SetU16At(0, kTagChannelHeader);
  channel.SetU16At(2, KorChannelHeader::kSize);
  for (size_t i = 0; i < fields.name.size() && i < 8; ++i)
    channel.bytes[4 + i] = static_cast<uint8_t>(fields.name[i]);
  channel.SetU32At(12, fields.sampleInterval);
  for (size_t i = 0; i < fields.unit.size() && i < 8; ++i)
    channel.bytes[32 + i] = static_cast<uint8_t>(fields.unit[i]);
  channel.SetU16At(KorChannelHeader::kIndexOffset, fields.index);
  channel.SetU32At(44, fields.active);
  return channel;
}

RecordingBuilder& RecordingBuilder::Channel(const ChannelFields& fields) {
  return RawChannelHeader(ChannelHeader(fields));
}

RecordingBuilder& RecordingBuilder::RawChannelHeader(const KorChannelHeader& channel) {
  if (frozen_) throw std::logic_error("channel headers come before the packets");
  channels_.push_back(channel);
  return *this;
}

RecordingBuilder& RecordingBuilder::Packet(uint16_t tag, const std::vector<uint8_t>& payload) {
  return PacketWithSize(tag, static_cast<uint16_t>(payload.size() + 4), payload);
}

RecordingBuilder& RecordingBuilder::PacketWithSize(uint16_t tag, uint16_t size,
                                                   const std::vector<uint8_t>& payload) {
  uint8_t prefix[4];
  byte_order::WriteU16(prefix, tag);
  byte_order::WriteU16(prefix + 2, size);
  Freeze();
  Append(prefix, 4);
  Append(payload.data(), payload.size());
  return *this;
}

RecordingBuilder& RecordingBuilder::Bytes(const std::vector<uint8_t>& bytes) {
  Freeze();
  Append(bytes.data(), bytes.size());
  return *this;
}

RecordingBuilder& RecordingBuilder::Data(uint16_t channel_number, size_t samples,
                                         uint16_t first_value) {
  std::vector<uint8_t> payload(samples * 2);
  for (size_t i = 0; i < samples; ++i) {
    byte_order::WriteU16(payload.data() + 2 * i, static_cast<uint16_t>(first_value + i * 7));
  }
  return Packet(static_cast<uint16_t>(kDataPacketBit | channel_number), payload);
}

RecordingBuilder& RecordingBuilder::TickStamped(uint32_t tick, size_t extra_bytes) {
  std::vector<uint8_t> payload(4 + extra_bytes, 0xA5);
  byte_order::WriteU32(payload.data(), tick);
  return Packet(kTagTickStamped, payload);
}

RecordingBuilder& RecordingBuilder::Start(uint32_t tick, const KorTimeStamp& time) {
  std::vector<uint8_t> payload(20, 0);
  byte_order::WriteU32(payload.data() + start_packet::kTickOffset - 4, tick);
  byte_order::WriteU32(payload.data() + start_packet::kPreviousSummaryOffsetOffset - 4,
                       last_summary_offset_);
  time.ToBytes(payload.data() + start_packet::kStartTimeOffset - 4);
  Freeze();
  last_start_offset_ = static_cast<uint32_t>(Offset());
  return Packet(kTagStart, payload);
}

std::vector<uint8_t> RecordingBuilder::SummaryBytes(const SummaryFields& fields,
                                                    uint32_t start_offset,
                                                    uint32_t previous_summary_offset) {
  KorSummary summary;
  summary.SetU16At(0, kTagSummary);
  summary.SetU16At(2, KorSummary::kSize);
  summary.SetU32At(KorSummary::kTickOffset, fields.tick);
  fields.stopTime.ToBytes(summary.data() + KorSummary::kStopTimeOffset);
  summary.SetU32At(KorSummary::kEpochCountOffset, fields.epochCount);
  summary.SetU32At(KorSummary::kEventCountOffset, fields.eventCount);
  summary.SetU32At(KorSummary::kAuxCountOffset, fields.auxCount);
  summary.SetU32At(KorSummary::kStartPacketOffsetOffset, start_offset);
  summary.SetU32At(KorSummary::kPreviousSummaryOffsetOffset, previous_summary_offset);
  summary.SetU32At(KorSummary::kSignatureOffset, kSummarySignature);
  return {summary.bytes.begin(), summary.bytes.end()};
}

RecordingBuilder& RecordingBuilder::Summary(const SummaryFields& fields) {
  Freeze();
  std::vector<uint8_t> bytes = SummaryBytes(fields, last_start_offset_, last_summary_offset_);
  last_summary_offset_ = static_cast<uint32_t>(Offset());
  return Bytes(bytes);
}

void RecordingBuilder::Freeze() {
  if (frozen_) return;
  if (!header_count_overridden_) header_.setChannelCount(static_cast<uint32_t>(channels_.size()));
  Append(header_.data(), KorFileHeader::kSize);
  for (const KorChannelHeader& channel : channels_) Append(channel.data(), KorChannelHeader::kSize);
  frozen_ = true;
}

void RecordingBuilder::Append(const uint8_t* data, size_t size) {
  bytes_.insert(bytes_.end(), data, data + size);
}

std::vector<uint8_t> RecordingBuilder::Build() {
  Freeze();
  return bytes_;
}

void RecordingBuilder::FlushTo(std::ostream& out) {
  Freeze();
  out.write(reinterpret_cast<const char*>(bytes_.data()),
            static_cast<std::streamsize>(bytes_.size()));
  flushed_ += bytes_.size();
  bytes_.clear();
}

void RecordingBuilder::WriteFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  FlushTo(out);
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

KorTimeStamp MakeTimeStamp(int year, int month, int day, int hour, int minute, int second,
                           int8_t daylight_saving) {
  return {static_cast<uint8_t>(year - 1900),
          static_cast<uint8_t>(month - 1),
          static_cast<uint8_t>(day),
          static_cast<uint8_t>(hour),
          static_cast<uint8_t>(minute),
          static_cast<uint8_t>(second),
          daylight_saving};
}
