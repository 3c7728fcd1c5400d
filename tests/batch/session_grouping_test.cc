/*
 * Tests GroupIntoSessions, which splits scanned recordings into sessions by subject and wherever
 * the gap since the latest stop so far exceeds the maximum, and records why each session begins.
 * Table rows are written as Piece values. Recordings turns them into ScannedRecording values, and
 * Names turns the resulting sessions back into lists of paths, so ElementsAreArray can compare a
 * whole grouping, including the order of its sessions. GapText's formatting and the effect of the
 * maximum are checked on their own.
 */
#include "batch/session_grouping.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

// Times in these rows are in seconds. The six-hour maximum matches the "--max-gap 6h" that the
// expected texts quote.
constexpr int64_t kHour = 3600;
constexpr int64_t kMaxGap = 6 * kHour;

// One recording of a table row. Its name becomes the path, so sessions can be read back by name.
struct Piece {
  std::string name;
  std::string subject;
  int64_t start;  // seconds; -1: cannot be represented
  // Same unit as start. Rows also use -1 here for a stop that cannot be represented.
  int64_t stop;
};

// Copies the pieces in the order given. The "equal starts keep the order given" row relies on that
// order reaching GroupIntoSessions unchanged.
std::vector<ScannedRecording> Recordings(const std::vector<Piece>& pieces) {
  std::vector<ScannedRecording> recordings;
  for (const Piece& piece : pieces) {
    ScannedRecording recording;
    recording.path = piece.name;
    recording.subject_id = piece.subject;
    recording.start_seconds = piece.start;
    recording.stop_seconds = piece.stop;
    recordings.push_back(recording);
  }
  return recordings;
}

// The sessions as names, "a b | c".
std::vector<std::vector<std::string>> Names(const std::vector<Session>& sessions) {
  // One inner list per session, in session order, each holding the paths of its recordings in
  // order.
  std::vector<std::vector<std::string>> names;
  for (const Session& session : sessions) {
    names.emplace_back();
    for (const ScannedRecording& recording : session.recordings) {
      names.back().push_back(recording.path);
    }
  }
  return names;
}

// The gap runs from the previous stop to the next start. With a at t..t+1h, b starting at t+7h is
// a gap of exactly 6h and stays in a's session; one second later it splits. Rows also fix the
// order of sessions: in the case row, SUBJECT01's session comes before subject01's, and an undated
// piece's session comes first.
TEST(SessionGroupingTest, SplitsBySubjectAndByGapsLongerThanTheMaximum) {
  const int64_t t = 1'340'000'000;  // any time after 1970
  const struct {
    std::string name;
    std::vector<Piece> pieces;
    std::vector<std::vector<std::string>> sessions;
  } cases[] = {
      {"gap just below the maximum",
       {{"a", "S", t, t + kHour}, {"b", "S", t + kHour + kMaxGap - 1, t + 9 * kHour}},
       {{"a", "b"}}},
      {"gap exactly the maximum",
       {{"a", "S", t, t + kHour}, {"b", "S", t + kHour + kMaxGap, t + 9 * kHour}},
       {{"a", "b"}}},
      {"gap just above the maximum",
       {{"a", "S", t, t + kHour}, {"b", "S", t + kHour + kMaxGap + 1, t + 9 * kHour}},
       {{"a"}, {"b"}}},
      {"one subject, two nights",
       {{"n1a", "S", t, t + kHour},
        {"n1b", "S", t + 2 * kHour, t + 3 * kHour},
        {"n2a", "S", t + 24 * kHour, t + 25 * kHour},
        {"n2b", "S", t + 25 * kHour + 60, t + 26 * kHour}},
       {{"n1a", "n1b"}, {"n2a", "n2b"}}},
      {"unsorted, subjects interleaved: by subject, then by start",
       {{"y2", "Y", t + 2 * kHour, t + 3 * kHour},
        {"x2", "X", t + 2 * kHour, t + 3 * kHour},
        {"y1", "Y", t, t + kHour},
        {"x1", "X", t, t + kHour}},
       {{"x1", "x2"}, {"y1", "y2"}}},
      {"subject IDs differ in case: two subjects",
       {{"a", "subject01", t, t + kHour}, {"b", "SUBJECT01", t + kHour, t + 2 * kHour}},
       {{"b"}, {"a"}}},
      {"equal starts keep the order given",
       {{"second", "S", t, t + kHour}, {"first", "S", t, t + kHour}},
       {{"second", "first"}}},
      {"an overlap stays in its session",
       {{"a", "S", t, t + 2 * kHour}, {"b", "S", t + kHour, t + 3 * kHour}},
       {{"a", "b"}}},
      {"a piece inside a longer one ends nothing: the gap is from the latest stop",
       {{"long", "S", t, t + 10 * kHour},
        {"inside", "S", t + kHour, t + 2 * kHour},
        {"after", "S", t + 10 * kHour + 60, t + 11 * kHour}},
       {{"long", "inside", "after"}}},
      {"a time that cannot be represented: a session of its own",
       {{"a", "S", t, t + kHour}, {"undated", "S", -1, -1}, {"b", "S", t + kHour, t + 2 * kHour}},
       {{"undated"}, {"a", "b"}}},
  };
  // SCOPED_TRACE adds the row's name to any failure inside the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole list of sessions is compared, so a row fails on a wrong order as well as on a
    // wrong split.
    EXPECT_THAT(Names(GroupIntoSessions(Recordings(c.pieces), kMaxGap)),
                ElementsAreArray(c.sessions));
  }
}

// Each session after a subject's first says why it does not go on from the one before, naming
// the files; a stop before its start, which makes a gap look longer, is named as the cause.
TEST(SessionGroupingTest, SaysWhyASessionStarts) {
  const int64_t t = 1'340'000'000;
  // In the gap row, a stops at t+1h and b starts 6h01m02s later. In the last row, a stops 5h
  // before t, so b at t+4h starts 9h after that stop. The gap is longer than 6h, but the break
  // names the stop before its start.
  const struct {
    std::string name;
    std::vector<Piece> pieces;
    std::vector<SessionBreak> breaks;
    std::string second_text;  // a part of the second session's text
  } cases[] = {
      {"a gap longer than the maximum",
       {{"a", "S", t, t + kHour}, {"b", "S", t + kHour + kMaxGap + 62, t + 9 * kHour}},
       {SessionBreak::kFirst, SessionBreak::kGap},
       "b starts 6h01m02s after the session before it stops, more than --max-gap 6h"},
      {"another subject starts a first session",
       {{"a", "S", t, t + kHour}, {"b", "T", t + kHour, t + 2 * kHour}},
       {SessionBreak::kFirst, SessionBreak::kFirst},
       ""},
      {"a start that cannot be represented",
       {{"undated", "S", -1, -1}, {"a", "S", t, t + kHour}},
       {SessionBreak::kFirst, SessionBreak::kUnknownTimes},
       "the start or stop of undated cannot be represented as a time (before 1970), so the gap "
       "between undated and a is unknown"},
      {"a stop that cannot be represented, before",
       {{"a", "S", t, -1}, {"b", "S", t + kHour, t + 2 * kHour}},
       {SessionBreak::kFirst, SessionBreak::kUnknownTimes},
       "the start or stop of a cannot be represented"},
      {"a recording stopping before it starts",
       {{"a", "S", t + 3 * kHour, t - 5 * kHour}, {"b", "S", t + 4 * kHour, t + 5 * kHour}},
       {SessionBreak::kFirst, SessionBreak::kStopBeforeStart},
       "b starts 9h00m after the session before it stops, more than --max-gap 6h; but a stops ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row yields exactly two sessions, so sessions[1] below is in range.
    const std::vector<Session> sessions = GroupIntoSessions(Recordings(c.pieces), kMaxGap);
    std::vector<SessionBreak> breaks;
    for (const Session& session : sessions) breaks.push_back(session.why);
    EXPECT_THAT(breaks, ElementsAreArray(c.breaks));
    // A subject's first session needs no reason, so its text is empty.
    EXPECT_EQ(sessions[0].why_text, "");
    // The expected text is only a prefix. With the empty prefix of the other-subject row, any text
    // matches, so that row checks only the break kinds.
    EXPECT_THAT(sessions[1].why_text, ::testing::StartsWith(c.second_text));
  }
}

// Seconds are shown only when nonzero, and whole days come first, followed by a space. For
// example, 2 days, 3h and 59s gives "2d 3h00m59s", and 0 still shows "0h00m".
TEST(SessionGroupingTest, GapTexts) {
  EXPECT_EQ(GapText(0), "0h00m");
  EXPECT_EQ(GapText(6 * kHour + 1), "6h00m01s");
  EXPECT_EQ(GapText(7 * kHour + 6 * 60), "7h06m");
  EXPECT_EQ(GapText(2 * 86400 + 3 * kHour + 59), "2d 3h00m59s");
}

// The gaps are 5400 s (a stops at 2000, b starts at 7400) and 172800 s (b stops at 9000, c starts
// two days later). A maximum of 0 splits both gaps. A maximum of 90 minutes joins the first,
// because it equals the maximum, and splits the second. A maximum of two days joins both.
TEST(SessionGroupingTest, TheMaximumGapDecides) {
  const std::vector<Piece> pieces = {{"a", "S", 1000, 2000},
                                     {"b", "S", 2000 + 90 * 60, 9000},
                                     {"c", "S", 9000 + 2 * 86400, 900000}};
  EXPECT_EQ(GroupIntoSessions(Recordings(pieces), 0).size(), 3u);
  EXPECT_EQ(GroupIntoSessions(Recordings(pieces), 90 * 60).size(), 2u);
  EXPECT_EQ(GroupIntoSessions(Recordings(pieces), 2 * 86400).size(), 1u);
  // No recordings give no sessions, not one empty session.
  EXPECT_TRUE(GroupIntoSessions({}, kMaxGap).empty());
}

}  // namespace
