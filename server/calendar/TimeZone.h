#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace stats {

// An IANA time zone ("UTC", "America/Los_Angeles", "Asia/Kolkata") as ICU's copy of the tz
// database knows it: the offset from UTC at any instant. The C library's zone (TZ, localtime) is
// never used, so that each request may read its days in a zone of its own. Open once, then
// shared: a TimeZone is immutable and may be used from any thread.
class TimeZone {
 public:
  // The zone of `name`, or nullptr for a name the database does not know (ICU would otherwise
  // give an unknown zone of offset 0, which would read as UTC without saying so).
  static std::shared_ptr<const TimeZone> Open(const std::string& name);
  static std::shared_ptr<const TimeZone> Utc();

  ~TimeZone();
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

  const std::string& Name() const { return name_; }
  // Whether the zone's offset is 0 at every instant (UTC, Etc/UTC, GMT...): its days are the
  // UTC days, which the daily counts hold whole.
  bool IsUtc() const { return utc_; }
  // Local time minus UTC at `utcMs` (a Unix time in milliseconds), daylight saving included.
  std::int64_t OffsetMs(std::int64_t utcMs) const;
  // The first instant after `utcMs` at which the offset changes; nullopt when it never does
  // again.
  std::optional<std::int64_t> NextChangeMs(std::int64_t utcMs) const;

 private:
  struct Impl;
  TimeZone(std::string name, std::unique_ptr<Impl> impl, bool utc);
  std::string name_;
  std::unique_ptr<Impl> impl_;
  bool utc_;
};

}  // namespace stats
