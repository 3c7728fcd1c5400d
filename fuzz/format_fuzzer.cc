// The date text and calendar seconds of any time stamp, and the details text of any recording
// that loads: exact against an independent calculation in UTC, bounded in a zone with summer
// time, and never a malformed line.
//
// Input: 7 bytes time stamp, 1 byte (bit 0: Europe/Amsterdam instead of UTC; bits 1-7 pick the
// channels marked as merged), then the bytes of a recording, made loadable before it is loaded.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "check.h"
#include "memory_file_system.h"
#include "recording/channel_selection.h"
#include "recording/recording_details.h"
#include "recording/recording_info.h"
#include "recording/time_stamp.h"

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
MemoryFileSystem::Bytes Loadable(const uint8_t* data, size_t size) {
  MemoryFileSystem::Bytes header(data, data + (size < 512 ? size : 512));
  header.resize(512);
  const uint32_t channels = header[140] % (kMaxChannels + 1);
  header[0] = 'K', header[1] = 'O', header[2] = 'R', header[3] = '2';
  byte_order::WriteU32(header.data() + 4, kByteOrderMark);
  byte_order::WriteU16(header.data() + 8, kTagFileHeader);
  byte_order::WriteU32(header.data() + 140, channels);
  byte_order::WriteU32(header.data() + 144, 1);
  MemoryFileSystem::Bytes file = header;
  size_t next = 512;
  for (uint32_t i = 0; i < channels + 1; ++i) {
    MemoryFileSystem::Bytes record(64);
    for (size_t k = 0; k < 64 && next < size; ++k) record[k] = data[next++];
    if (i < channels) {
      byte_order::WriteU16(record.data(), kTagChannelHeader);
      byte_order::WriteU16(record.data() + 2, 64);
      byte_order::WriteU16(record.data() + 40, static_cast<uint16_t>(0x8000 | i));
    } else {
      byte_order::WriteU32(record.data() + 60, kSummarySignature);
    }
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

void CheckDetails(const uint8_t* data, size_t size, uint8_t merged_bits) {
  MemoryFileSystem files;
  files.AddInput("/fuzz/details.tsd", Loadable(data, size));
  DevERFileInfo recording(files);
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
