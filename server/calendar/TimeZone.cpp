#include "TimeZone.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace stats {

struct TimeZone::Impl {
  std::unique_ptr<icu::TimeZone> zone;
};

TimeZone::TimeZone(std::string name, std::unique_ptr<Impl> impl, bool utc)
    : name_(std::move(name)), impl_(std::move(impl)), utc_(utc) {}

TimeZone::~TimeZone() = default;

std::shared_ptr<const TimeZone> TimeZone::Open(const std::string& name) {
  if (name.empty()) return nullptr;
  const icu::UnicodeString id = icu::UnicodeString::fromUTF8(name);
  // Only ids of the database: a custom id such as "GMT+5" is a fixed offset that ICU makes up,
  // which no maker means by a zone name, and an unknown one comes back as "Etc/Unknown".
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString canonical;
  UBool system = false;
  icu::TimeZone::getCanonicalID(id, canonical, system, status);
  if (U_FAILURE(status) || !system) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->zone.reset(icu::TimeZone::createTimeZone(id));
  if (!impl->zone) return nullptr;
  // A zone without any offset other than 0 now or ever: ICU tells it by the raw offset and the
  // absence of daylight saving and of transitions.
  bool utc = impl->zone->getRawOffset() == 0 && !impl->zone->useDaylightTime();
  if (utc) {
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(impl->zone.get());
    icu::TimeZoneTransition transition;
    if (!basic || basic->getNextTransition(-1e16, false, transition)) utc = false;
  }
  return std::shared_ptr<const TimeZone>(new TimeZone(name, std::move(impl), utc));
}

std::shared_ptr<const TimeZone> TimeZone::Utc() {
  static const std::shared_ptr<const TimeZone> utc = Open("UTC");
  if (!utc) throw std::runtime_error("ICU does not know the zone UTC");
  return utc;
}

std::int64_t TimeZone::OffsetMs(std::int64_t utcMs) const {
  if (utc_) return 0;
  std::int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  impl_->zone->getOffset(static_cast<UDate>(utcMs), false, raw, dst, status);
  // getOffset fails only for an argument out of its range (none of a Unix time in 64 bits that a
  // report carries); the raw offset alone is then the best the database tells.
  if (U_FAILURE(status)) return impl_->zone->getRawOffset();
  return std::int64_t{raw} + dst;
}

std::optional<std::int64_t> TimeZone::NextChangeMs(std::int64_t utcMs) const {
  if (utc_) return std::nullopt;
  const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(impl_->zone.get());
  icu::TimeZoneTransition transition;
  // Every zone that createTimeZone gives for a name of the database is a BasicTimeZone; without
  // one the offset is taken as constant, as ICU would for a fixed zone.
  if (!basic || !basic->getNextTransition(static_cast<UDate>(utcMs), false, transition))
    return std::nullopt;
  return static_cast<std::int64_t>(transition.getTime());
}

}  // namespace stats
