/*
 * Builds a recording in memory in the order a file holds it. The header and channel setters only
 * edit header_ and channels_; the first packet, Bytes, Build or FlushTo calls Freeze, which
 * appends the file header and channel headers once, after which RawChannelHeader throws. Start and
 * Summary note their own offsets from Offset(), so each later start and summary packet links back
 * to them. FlushTo can drain bytes_ to a stream without breaking those links, because flushed_
 * keeps counting what has left.
 */
#include "samples/recording_builder.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include "platform/native_path.h"

// Defaults give a complete header; the chained setters can change any of it until Freeze writes
// it.
RecordingBuilder::RecordingBuilder() {
  header_.setMagic(KorFileHeader::kMagic);
  header_.setByteOrder(kByteOrderMark);
  header_.setTag(kTagFileHeader);
  header_.setRelease(5);
  header_.setVersion(1);
  StartTime(MakeTimeStamp(2012, 6, 20, 9, 0, 0));
  Subject("SUBJ-001");
}

RecordingBuilder& RecordingBuilder::Release(uint32_t release) {
  header_.setRelease(release);
  return *this;
}

RecordingBuilder& RecordingBuilder::StartTime(const KorTimeStamp& time) {
  header_.setStartTime(time);
  return *this;
}

RecordingBuilder& RecordingBuilder::Subject(const std::string& subject) {
  header_.setSubjectId(subject);
  return *this;
}

RecordingBuilder& RecordingBuilder::HeaderChannelCount(uint32_t count) {
  header_.setChannelCount(count);
  // Marks the count as set so Freeze keeps it instead of counting channel headers, letting a
  // header disagree with its channels.
  header_count_overridden_ = true;
  return *this;
}

KorChannelHeader RecordingBuilder::ChannelHeader(const ChannelFields& fields) {
  KorChannelHeader channel;
  channel.setTag(kTagChannelHeader);
  channel.setSize(KorChannelHeader::kSize);
  channel.setName(fields.name);
  channel.setSampleInterval(fields.sampleInterval);
  channel.setUnit(fields.unit);
  channel.setIndex(fields.index);
  channel.setActive(fields.active);
  return channel;
}

RecordingBuilder& RecordingBuilder::Channel(const ChannelFields& fields) {
  return RawChannelHeader(ChannelHeader(fields));
}

RecordingBuilder& RecordingBuilder::RawChannelHeader(const KorChannelHeader& channel) {
  // Freeze has already written the channel headers, so a later one would land among the packets.
  if (frozen_) throw std::logic_error("channel headers come before the packets");
  channels_.push_back(channel);
  return *this;
}

RecordingBuilder& RecordingBuilder::Packet(uint16_t tag, const std::vector<uint8_t>& payload) {
  // The size counts the 4-byte prefix: a 10-byte payload gives size 14.
  return PacketWithSize(tag, static_cast<uint16_t>(payload.size() + 4), payload);
}

RecordingBuilder& RecordingBuilder::WholePacket(uint16_t tag, std::vector<uint8_t>& packet) {
  KorPacketPrefix prefix;
  prefix.setTag(tag);
  prefix.setSize(static_cast<uint16_t>(packet.size()));
  // Writes the prefix over the packet's first bytes in place, so `packet` must already reserve
  // room for it; the caller's vector is changed.
  std::copy(prefix.bytes.begin(), prefix.bytes.end(), packet.begin());
  Freeze();
  Append(packet.data(), packet.size());
  return *this;
}

RecordingBuilder& RecordingBuilder::PacketWithSize(uint16_t tag, uint16_t size,
                                                   const std::vector<uint8_t>& payload) {
  KorPacketPrefix prefix;
  prefix.setTag(tag);
  prefix.setSize(size);
  Freeze();
  // Size and payload are not checked against each other, which is how broken framing is written.
  Append(prefix.data(), KorPacketPrefix::kSize);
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
    // Sample i is first_value + 7*i cut to 16 bits: first_value 0 gives 0, 7, 14 and so on.
    byte_order::WriteU16(payload.data() + 2 * i, static_cast<uint16_t>(first_value + i * 7));
  }
  return Packet(static_cast<uint16_t>(kDataPacketBit | channel_number), payload);
}

RecordingBuilder& RecordingBuilder::TickStamped(uint32_t tick, size_t extra_bytes) {
  return TickStamped(tick, std::vector<uint8_t>(extra_bytes, 0xA5));
}

RecordingBuilder& RecordingBuilder::TickStamped(uint32_t tick,
                                                const std::vector<uint8_t>& recorder_bytes) {
  // The tick lies in the minimum-size part; recorder bytes follow, and WholePacket then fills in
  // the prefix.
  std::vector<uint8_t> packet(TickPacketView::kMinSize);
  TickPacketView(packet.data()).setTick(tick);
  packet.insert(packet.end(), recorder_bytes.begin(), recorder_bytes.end());
  return WholePacket(kTagTickStamped, packet);
}

RecordingBuilder& RecordingBuilder::Start(uint32_t tick, const KorTimeStamp& time) {
  std::vector<uint8_t> packet(StartPacketView::kRecordedSize, 0);
  StartPacketView start(packet.data());
  start.setTick(tick);
  start.setPreviousSummaryOffset(last_summary_offset_);
  start.setStartTime(time);
  Freeze();
  // Kept so the next Summary links to this start packet.
  last_start_offset_ = static_cast<uint32_t>(Offset());
  return WholePacket(kTagStart, packet);
}

std::vector<uint8_t> RecordingBuilder::SummaryBytes(const SummaryFields& fields,
                                                    uint32_t start_offset,
                                                    uint32_t previous_summary_offset) {
  KorSummary summary;
  summary.setTag(kTagSummary);
  summary.setSize(KorSummary::kSize);
  summary.setTick(fields.tick);
  summary.setStopTime(fields.stopTime);
  summary.setEpochCount(fields.epochCount);
  summary.setEventCount(fields.eventCount);
  summary.setAuxCount(fields.auxCount);
  summary.setStartPacketOffset(start_offset);
  summary.setPreviousSummaryOffset(previous_summary_offset);
  summary.setSignature(kSummarySignature);
  return {summary.bytes.begin(), summary.bytes.end()};
}

RecordingBuilder& RecordingBuilder::Summary(const SummaryFields& fields) {
  Freeze();
  // Bytes are built before this summary's offset is noted, so they link to the previous summary,
  // not to itself.
  std::vector<uint8_t> bytes = SummaryBytes(fields, last_start_offset_, last_summary_offset_);
  // After Freeze, Offset() is where these bytes land, since Bytes appends them next.
  last_summary_offset_ = static_cast<uint32_t>(Offset());
  return Bytes(bytes);
}

void RecordingBuilder::Freeze() {
  if (frozen_) return;
  // Counts the channel headers added unless HeaderChannelCount set the field.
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
  // flushed_ keeps Offset() counting from the file's start once bytes_ is emptied.
  flushed_ += bytes_.size();
  bytes_.clear();
}

void RecordingBuilder::WriteFile(const std::string& path) {
  // trunc replaces an existing file; only bytes not yet flushed are written.
  std::ofstream out(platform::NativePath(path), std::ios::binary | std::ios::trunc);
  FlushTo(out);
  // A failed write or flush surfaces here as an exception naming the path.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

KorTimeStamp MakeTimeStamp(int year, int month, int day, int hour, int minute, int second,
                           int8_t daylight_saving) {
  // Stored as years since 1900 and months from 0, as in struct tm: 2012-06-20 becomes 112, 5, 20.
  return {static_cast<uint8_t>(year - 1900),
          static_cast<uint8_t>(month - 1),
          static_cast<uint8_t>(day),
          static_cast<uint8_t>(hour),
          static_cast<uint8_t>(minute),
          static_cast<uint8_t>(second),
          daylight_saving};
}
