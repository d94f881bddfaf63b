/*
 * Binds --database to the caller's string, which must outlive the parse; its value at this call is
 * the default shown in the help.
 */
#include "DatabaseOption.h"

namespace stats {

CLI::Option* AddDatabaseOption(CLI::App& command, std::string& database) {
  return command
      .add_option("--database", database,
                  "sqlite:PATH, or a libpq URI postgresql://USER@HOST:PORT/DATABASE")
      ->envname("UNINSTALL_STATS_DATABASE")
      ->capture_default_str();
}

}  // namespace stats
