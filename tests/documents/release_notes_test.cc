#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/files.h"
#include "version/version.h"

// The release in project() must be the newest entry of the Debian changelog and of the
// AppStream release history, on the same day: raising the number without saying what the
// release brings fails here.

namespace {

struct Release {
  std::string version;
  std::string date;  // YYYY-MM-DD
};

// The text between `before` and the next `after` from `from` on; "" when there is none.
std::string Between(const std::string& text, const std::string& before, const std::string& after,
                    size_t from = 0) {
  const size_t start = text.find(before, from);
  if (start == std::string::npos) return "";
  const size_t end = text.find(after, start + before.size());
  if (end == std::string::npos) return "";
  return text.substr(start + before.size(), end - start - before.size());
}

// "kormerge (VERSION) unstable; urgency=medium" first, and the date of the first line
// " -- NAME <ADDRESS>  Sat, 12 Dec 2026 19:30:00 +0000".
Release NewestChangelogEntry(const std::string& text) {
  if (text.rfind("kormerge (", 0) != 0) return {};
  std::istringstream date(Between(text, ">  ", "\n", text.find("\n -- ")));
  std::string weekday, day, month, year;
  date >> weekday >> day >> month >> year;
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const size_t index = month.size() == 3 ? kMonths.find(month) : std::string::npos;
  if (index == std::string::npos || index % 3 != 0 || day.size() != 2) return {};
  const int number = static_cast<int>(index / 3) + 1;
  return {Between(text, "(", ")"),
          year + (number < 10 ? "-0" : "-") + std::to_string(number) + "-" + day};
}

// The first <release version="..." date="...">.
Release NewestMetainfoRelease(const std::string& text) {
  const size_t release = text.find("<release ");
  if (release == std::string::npos) return {};
  return {Between(text, "version=\"", "\"", release), Between(text, "date=\"", "\"", release)};
}

TEST(ReleaseNotesTest, NameThisReleaseFirstOnTheSameDay) {
  const Release changelog = NewestChangelogEntry(test_support::ReadText(KORMERGE_CHANGELOG));
  const Release metainfo = NewestMetainfoRelease(test_support::ReadText(KORMERGE_METAINFO));
  EXPECT_EQ(changelog.version, kKorMergeVersion) << "packaging/changelog";
  EXPECT_EQ(metainfo.version, kKorMergeVersion) << "the metainfo's <releases>";
  EXPECT_FALSE(changelog.date.empty()) << "the changelog's newest entry has no date";
  EXPECT_EQ(changelog.date, metainfo.date);
}

}  // namespace
