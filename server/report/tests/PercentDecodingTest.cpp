/*
 * Runs each component through PercentDecode under both rules and compares the results. Both read
 * "+" as a blank and take hex digits in either case. Strict answers a broken escape or a NUL byte
 * with a fault, while Lenient keeps the broken escape as it was typed and lets the NUL through.
 */
#include <gtest/gtest.h>

#include <string>

#include "PercentDecoding.h"

namespace stats {
namespace {

// The ingest query and the dashboard's forms decode through one function; the rows show where
// the two rules part.
TEST(PercentDecode, StrictRefusesWhatLenientKeeps) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    // The rows with a NUL need the s suffix: "a\0b"s has three bytes, while the bare literal would
    // end at the NUL and leave "a".
    std::string component;
    PercentFault strictFault;
    std::string strict;   // what Strict decodes (when strictFault is None)
    std::string lenient;  // what Lenient decodes
  } rows[] = {
      {"plain", "abc", PercentFault::None, "abc", "abc"},
      {"empty", "", PercentFault::None, "", ""},
      {"plus is a blank", "a+b", PercentFault::None, "a b", "a b"},
      {"escapes in either case", "%41%6a%6A", PercentFault::None, "Ajj", "Ajj"},
      {"an escaped plus stays a plus", "%2B", PercentFault::None, "+", "+"},
      {"high byte", "%ff", PercentFault::None, "\xff", "\xff"},
      {"percent at the end", "a%", PercentFault::MalformedEscape, "", "a%"},
      {"one digit at the end", "a%4", PercentFault::MalformedEscape, "", "a%4"},
      {"no hex digits", "%zz1", PercentFault::MalformedEscape, "", "%zz1"},
      {"one hex digit", "%4g", PercentFault::MalformedEscape, "", "%4g"},
      {"escaped NUL", "a%00b", PercentFault::NulByte, "", "a\0b"s},
      {"raw NUL", "a\0b"s, PercentFault::NulByte, "", "a\0b"s},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Filled beforehand so that a decoder that appends instead of replacing is caught, above all
    // in the "empty" row.
    std::string out = "left over";
    EXPECT_EQ(PercentDecode(row.component, out, PercentRule::Strict), row.strictFault);
    // What `out` holds after a fault is not fixed here, so no caller should count on it.
    if (row.strictFault == PercentFault::None) {
      EXPECT_EQ(out, row.strict);
    }
    out = "left over";
    EXPECT_EQ(PercentDecode(row.component, out, PercentRule::Lenient), PercentFault::None);
    EXPECT_EQ(out, row.lenient);
  }
}

}  // namespace
}  // namespace stats
