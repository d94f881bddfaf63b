#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// `uninstall-stats digest --to ADDRESS [--send|--print]`: the weekly digest of the 7 days up to
// yesterday (UTC), built as `serve` builds it, printed as the mail it is or sent.
void AddDigestCommand(CLI::App& app);

}  // namespace stats
