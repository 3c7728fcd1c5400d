#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "recording/records.h"

class StopRequest;

// What a repair of a recording cut short would do (PlanRepair), decided from one read of the
// whole file with the checker's rules; the window and the command-line tool both show it.
enum class RepairVerdict {
  kNothingToRepair,  // the checker finds no damage: nothing is written
  kRepairable,       // cut short: the readable part, closed by one summary packet where needed
  kCannotRepair,     // cut in its headers or before its first start packet, or links past 4 GiB
  kDamageInMiddle,   // damage before the end of the readable part: the checker's job
  kUnreadable,       // the file cannot be opened or read to its end
};

// The segment that the repair closes with a summary packet of its own.
struct ClosedSegment {
  uint64_t start_offset = 0;
  KorTimeStamp start_time{};
  uint32_t start_tick = 0;
  KorTimeStamp stop_time{};
  uint32_t stop_tick = 0;
  uint32_t duration_seconds = 0;
  // What is taken from the segment's own summary packet, which the file ends inside or whose
  // signature is wrong (at `summary_offset`, `summary_length` of its bytes in the file): its tick
  // and stop time, its counts. Otherwise the tick and stop come from the ticks, the counts are 0.
  bool tick_and_stop_kept = false;
  bool counts_kept = false;
  uint64_t summary_offset = 0;
  size_t summary_length = 0;
};

struct RepairPlan {
  RepairVerdict verdict = RepairVerdict::kUnreadable;
  // How the file ends (the checker's words) when repairable; else why it cannot be repaired, or
  // the platform's text when it cannot be read.
  std::string reason;
  // Where the damage lies that decides the verdict: the end of the readable part, the damage in
  // the middle.
  uint64_t damage_offset = 0;
  uint64_t file_size = 0;
  uint64_t salvage_point = 0;   // bytes of the file that the repaired file keeps, from the start
  uint64_t whole_segments = 0;  // segments kept with their own start and summary packets
  // A segment that starts past 4 GiB, which no summary packet can link to, is cut with the rest:
  // the offset of its start packet; 0 when nothing was cut for that.
  uint64_t unlinkable_segment = 0;
  std::optional<ClosedSegment> closed;
  KorSummary closing_summary;         // written after the kept bytes when `closed`
  platform::FileIdentity identity{};  // the file as it was read

  bool Repairable() const { return verdict == RepairVerdict::kRepairable; }
  uint64_t OutputSize() const { return salvage_point + (closed ? KorSummary::kSize : 0); }
  uint64_t CutBytes() const { return file_size - salvage_point; }
};

// Reads the file at `path` once, front to back in constant memory, and decides. A `stop` that is
// asked ends the read early: the file is then unreadable, with the stop's words as the reason.
RepairPlan PlanRepair(const std::string& path, platform::FileSystem& file_system,
                      const StopRequest* stop = nullptr);
