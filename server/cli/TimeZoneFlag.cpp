#include "TimeZoneFlag.h"

#include "TimeZone.h"

namespace stats {

CLI::Validator TimeZoneName() {
  return CLI::Validator(
      [](const std::string& name) {
        return TimeZone::Open(name)
                   ? std::string()
                   : "unknown time zone \"" + name +
                         "\": give a name of the IANA time zone database, such as UTC, "
                         "Europe/Berlin or America/Los_Angeles";
      },
      "ZONE");
}

}  // namespace stats
