#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// Adds `share`: makes a read-only link to one product's page (--product, --days), lists the
// links (--list) or revokes one (--revoke ID). The link's token is printed once and kept only
// as its SHA-256 in share_links. Exit codes: 0 when done; 1 when the database cannot be read or
// written, or --revoke names no live link; RefusedValueExit for a --product that names no
// stored report.
void AddShareCommand(CLI::App& app);

}  // namespace stats
