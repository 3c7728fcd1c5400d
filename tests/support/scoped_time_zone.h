#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/local_time.h"

namespace test_support {

// Takes local times in a zone for the life of the object (conversions follow it at once) and
// restores the previous setting afterwards. Zones are named as on POSIX; on Windows, which knows
// its zones by names of its own, the few that tests use are taken by their Windows names, and
// another name is unknown there (Known() says so).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : previous_(Chosen()) {
    known_ = platform::SetLocalTimeZone(SystemName(zone));
    if (known_) Chosen() = SystemName(zone);
  }
  ~ScopedTimeZone() {
    platform::SetLocalTimeZone(previous_);
    Chosen() = previous_;
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // Whether the zone is known here and now in use.
  bool Known() const { return known_; }

  // The name the program gives `zone` (platform::LocalTimeZoneName) once it is in use.
  static std::string ShownName(const std::string& zone) {
#ifdef _WIN32
    return SystemName(zone);
#else
    return zone.empty() ? "UTC" : zone;
#endif
  }

 private:
  static std::string SystemName(const std::string& zone) {
#ifdef _WIN32
    if (zone.empty() || zone == "UTC") return "UTC";
    if (zone == "Europe/Berlin") return "W. Europe Standard Time";
    if (zone == "America/New_York") return "Eastern Standard Time";
#endif
    return zone;
  }
  // The zone set now: where the program started from, $TZ on POSIX; on Windows the system's.
  static std::optional<std::string>& Chosen() {
    static std::optional<std::string> chosen = [] {
#ifdef _WIN32
      return std::optional<std::string>();
#else
      const char* zone = std::getenv("TZ");
      return zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
#endif
    }();
    return chosen;
  }

  std::optional<std::string> previous_;
  bool known_ = false;
};

}  // namespace test_support
