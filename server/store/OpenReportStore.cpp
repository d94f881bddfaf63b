/*
 * Turns a database string into an open store: the parsed kind picks the backend, and a SQLite
 * store is wrapped in a disk guard only when a floor is set.
 */
#include <stdexcept>

#include "DatabaseUri.h"
#include "DiskFloorStore.h"
#include "PostgresReportStore.h"
#include "ReportStore.h"
#include "SqliteReportStore.h"

namespace stats {

std::unique_ptr<ReportStore> OpenReportStore(const std::string& database,
                                             const StoreOptions& options) {
  const DatabaseUri uri = [&] {
    try {
      return ParseDatabaseUri(database);
    } catch (const std::invalid_argument& error) {
      // std::invalid_argument is not a std::runtime_error, so it is converted to the type callers
      // are told to catch.
      throw std::runtime_error(error.what());
    }
  }();
  if (uri.kind == DatabaseUri::Sqlite) {
    auto store = std::make_unique<SqliteReportStore>(uri.target, options);
    if (!options.sqliteMinFreeDisk) return store;
    // The lambda below holds its own copy of the path, since `uri` ends with this call.
    const std::string path = uri.target;
    return std::make_unique<DiskFloorStore>(
        std::move(store), path, *options.sqliteMinFreeDisk, [path] { return DiskSpaceAt(path); },
        options.diskCheckInterval);
  }
  return std::make_unique<PostgresReportStore>(uri.target);
}

}  // namespace stats
