#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>

namespace stats {

// CLI11 checks for the number flags that say what is wrong in plain words: CLI11 puts the flag's
// name in front, so a bad value reads "--retain-days: must be a whole number from 1 to 36500, not
// 0". (CLI11's own Range and PositiveNumber print the type's limits, a number of hundreds of
// digits for a double.) They run on the text before it is converted, for a flag given on the
// command line and through its environment variable alike.
CLI::Validator WholeNumberFrom(std::int64_t min, std::int64_t max);
CLI::Validator NumberFrom(double min, double max);

}  // namespace stats
