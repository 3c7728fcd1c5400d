#pragma once

#include <cstdint>
#include <vector>

#include "check/check_report.h"
#include "check/check_rules.h"
#include "recording/records.h"

class FindingLog;

// How strictly the links between segments are judged.
enum class LinkRule {
  // Every link names its packet, 0 where there is none: what a merge writes, so a merge holds
  // its own output to it.
  kExact,
  // Any recording: a link of 0 where no packet can be named is valid, and a link left 0, or one
  // that 32 bits cannot hold past 4 GiB, is a remark; only a link to the wrong place is damage.
  kTolerant,
};

// The segments of a recording and the links between them. Every start packet names the most
// recent summary packet before it, and every summary packet the most recent start packet and
// summary packet before it (0 where there is none), so that the walk back from the last summary
// packet visits every summary packet; how a link that does not is judged, `links` says.
// Also remarks on summary packets that close no segment, on counts that go down, and on a stop
// time before its segment's start.
class ChainChecks {
 public:
  ChainChecks(FindingLog& log, LinkRule links) : log_(log), links_(links) {}

  // Complete packets, long enough for their fields.
  void OnStart(uint64_t offset, StartPacketReader start);
  void OnSummary(uint64_t offset, SummaryPacketReader summary);

  bool Started() const { return last_start_offset_ != 0; }
  // The segments, including one still open at the end of the file.
  void WriteTo(CheckReport& report);

 private:
  // What a link holds, against the offset of the packet it should name (0: none).
  enum class LinkVerdict { kRight, kZero, kBeyond32Bits, kWrong };
  LinkVerdict Judge(uint32_t value, uint64_t expected) const;
  void CheckLink(const char* packet, uint64_t offset, const char* field, uint32_t value,
                 const char* target, uint64_t expected, CheckRule wrong);
  void CheckStartLink(uint64_t offset, StartPacketReader start);
  void CheckSummaryLinks(uint64_t offset, SummaryPacketReader summary);
  void CheckCounts(uint64_t offset, SummaryPacketReader summary);
  void CheckStopAfterStart(uint64_t offset, SummaryPacketReader summary);
  void Keep(const CheckSegment& segment);

  FindingLog& log_;
  const LinkRule links_;
  // Offsets of the most recent start and summary packets; 0 (the file header) means none.
  uint64_t last_start_offset_ = 0;
  uint64_t last_summary_offset_ = 0;
  uint32_t last_epochs_ = 0;
  uint32_t last_events_ = 0;
  uint32_t last_aux_ = 0;
  bool segment_open_ = false;
  CheckSegment open_segment_;
  std::vector<CheckSegment> segments_;
  uint64_t segment_count_ = 0;
};
