#pragma once

#include <cstdint>
#include <vector>

#include "check/check_report.h"
#include "recording/records.h"

class FindingLog;

// The segments of a recording and the links between them. Every start packet must name the
// most recent summary packet before it, and every summary packet the most recent start packet
// and summary packet before it (0 where there is none): what a merge writes and what a recorder
// writes, so that the walk back from the last summary packet visits every summary packet.
// Also remarks on summary packets that close no segment and on counts that go down.
class ChainChecks {
 public:
  explicit ChainChecks(FindingLog& log) : log_(log) {}

  // Complete packets, long enough for their fields.
  void OnStart(uint64_t offset, StartPacketReader start);
  void OnSummary(uint64_t offset, SummaryPacketReader summary);

  bool Started() const { return last_start_offset_ != 0; }
  // The segments, including one still open at the end of the file.
  void WriteTo(CheckReport& report);

 private:
  void CheckStartLink(uint64_t offset, StartPacketReader start);
  void CheckSummaryLinks(uint64_t offset, SummaryPacketReader summary);
  void CheckCounts(uint64_t offset, SummaryPacketReader summary);
  void Keep(const CheckSegment& segment);

  FindingLog& log_;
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
