#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// The check of a --time-zone flag (serve's, export's): a name of the IANA time zone database as
// ICU knows it, refused with a line that says what to give instead.
CLI::Validator TimeZoneName();

}  // namespace stats
