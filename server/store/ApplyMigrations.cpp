/*
 * Brings a database's schema up to date by running, in list order, the migrations above its
 * current version.
 */
#include <exception>
#include <stdexcept>
#include <string>

#include "Migrations.h"

namespace stats {

int ApplyMigrations(const std::vector<Migration>& migrations, int current,
                    const std::string& database, const std::function<void(const char* sql)>& exec) {
  // The last entry counts as the newest, so the list must be in ascending version order; an empty
  // list means 0.
  const int newest = migrations.empty() ? 0 : migrations.back().version;
  if (current > newest) {
    throw std::runtime_error(database + " has schema version " + std::to_string(current) +
                             ", newer than this program's " + std::to_string(newest) +
                             ": use a newer uninstall-stats");
  }
  for (const Migration& migration : migrations) {
    // With versions 1, 2, 3 and current 1, only 2 and 3 run, and 3 is returned.
    if (migration.version <= current) continue;
    try {
      exec(migration.sql);
    } catch (const std::exception& error) {
      throw std::runtime_error(std::string("migration ") + migration.name +
                               " failed: " + error.what());
    }
  }
  return newest;
}

}  // namespace stats
