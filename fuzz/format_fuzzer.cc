// The date text and calendar seconds of any time stamp, and the details text of any recording
// that loads: exact against an independent calculation in UTC, bounded in a zone with summer
// time, and never a malformed line.
//
// Input: 7 bytes time stamp, 1 byte (bit 0: Europe/Amsterdam instead of UTC; bits 1-7 pick the
// channels marked as merged), then the bytes of a recording, made loadable before it is loaded.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "check.h"
#include "recording/channel_selection.h"
#include "recording/loaded_recording.h"
#include "recording/recording_details.h"
#include "recording/time_stamp.h"
#include "support/fake_file_system.h"

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The time stamp as UTC seconds, out-of-range fields carried over as the calendar does.
int64_t UtcSeconds(const KorTimeStamp& t) {
  const int64_t days = DaysFromCivil(1900 + t.year + t.month / 12, t.month % 12 + 1, 1) + t.day - 1;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

void CheckTimeStamp(const KorTimeStamp& time, bool amsterdam) {
  const std::string text = FormatTimeStamp(time);
  FUZZ_CHECK(text == std::to_string(time.year + 1900) + "-" + TwoDigits(time.month + 1) + "-" +
                         TwoDigits(time.day) + " " + TwoDigits(time.hour) + ":" +
                         TwoDigits(time.minute) + ":" + TwoDigits(time.second));

  const int64_t seconds = TimeStampToSeconds(time);
  const int64_t utc = UtcSeconds(time);
  FUZZ_CHECK(seconds >= -1);
  if (!amsterdam && time.daylightSaving <= 0) {
    FUZZ_CHECK(seconds == (utc < 0 ? -1 : utc));
    return;
  }
  // A zone and a summer-time flag move the instant by a few hours at most.
  constexpr int64_t kSlack = 3 * 3600;
  if (utc > kSlack) FUZZ_CHECK(seconds != -1 && seconds >= utc - kSlack && seconds <= utc + kSlack);
  if (utc < -kSlack) FUZZ_CHECK(seconds == -1);
}

// Makes the bytes pass the reader's checks, keeping every field it only shows.
test_support::FakeFileSystem::Bytes Loadable(const uint8_t* data, size_t size) {
  KorFileHeader header;
  std::copy_n(data, std::min<size_t>(size, KorFileHeader::kSize), header.bytes.begin());
  const uint32_t channels = header.bytes[KorFileHeader::kChannelCountOffset] % (kMaxChannels + 1);
  header.setMagic(KorFileHeader::kMagic);
  header.setByteOrder(kByteOrderMark);
  header.setTag(kTagFileHeader);
  header.setChannelCount(channels);
  header.setVersion(1);
  test_support::FakeFileSystem::Bytes file(header.bytes.begin(), header.bytes.end());
  size_t next = KorFileHeader::kSize;
  auto take = [&](uint8_t* record, size_t count) {
    for (size_t k = 0; k < count && next < size; ++k) record[k] = data[next++];
  };
  for (uint32_t i = 0; i < channels; ++i) {
    KorChannelHeader channel;
    take(channel.data(), KorChannelHeader::kSize);
    channel.setTag(kTagChannelHeader);
    channel.setSize(KorChannelHeader::kSize);
    channel.setIndex(static_cast<uint16_t>(kDataPacketBit | i));
    file.insert(file.end(), channel.bytes.begin(), channel.bytes.end());
  }
  KorSummary summary;
  take(summary.data(), KorSummary::kSize);
  summary.setSignature(kSummarySignature);
  file.insert(file.end(), summary.bytes.begin(), summary.bytes.end());
  return file;
}

void CheckDetails(const uint8_t* data, size_t size, uint8_t merged_bits) {
  test_support::FakeFileSystem files;
  files.AddFile("/fuzz/details.tsd", Loadable(data, size));
  LoadedRecording recording(files);
  FUZZ_CHECK(recording.Load("/fuzz/details.tsd"));
  ChannelSelection selection;
  for (size_t i = 0; i < recording.ChannelCount(); ++i) {
    selection[recording.Channel(i).name()] = (merged_bits >> (i % 7)) & 1;
  }
  const std::string text = RecordingDetailsText(recording, selection, "\r\n");
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(text.rfind("File size:\t" + std::to_string(recording.FileSize()) + " bytes\r\n", 0) ==
             0);
  // Every channel line ends with its rate and, when not merged, the mark; names and units are
  // shown as stored, so look from the end of the text backwards.
  size_t end = text.size();
  for (size_t i = recording.ChannelCount(); i-- > 0;) {
    const KorChannelHeader& channel = recording.Channel(i);
    const std::string tail =
        std::string("Hz\t") + (selection[channel.name()] ? "" : " (NOT MERGED)") + "\r\n";
    FUZZ_CHECK(end >= tail.size() && text.compare(end - tail.size(), tail.size(), tail) == 0);
    const size_t line = text.rfind("\r\n" + TwoDigits(static_cast<int>(i)) + "\t" + channel.name() +
                                       "\t" + channel.unit() + "\t@",
                                   end - tail.size());
    FUZZ_CHECK(line != std::string::npos);
    if (channel.sampleInterval() == 0) {
      FUZZ_CHECK(text.compare(end - tail.size() - 3, 3, "inf") == 0);
    }
    end = line + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const bool amsterdam = data[7] & 1;
  static bool in_amsterdam = false;
  static bool zone_set = false;
  if (!zone_set || amsterdam != in_amsterdam) {
    setenv("TZ", amsterdam ? "Europe/Amsterdam" : "UTC", 1);
    tzset();
    in_amsterdam = amsterdam;
    zone_set = true;
  }
  CheckTimeStamp(KorTimeStamp::FromBytes(data), amsterdam);
  CheckDetails(data + 8, size - 8, static_cast<uint8_t>(data[7] >> 1));
  return 0;
}
