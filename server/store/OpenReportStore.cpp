#include <stdexcept>

#include "DatabaseUri.h"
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
      throw std::runtime_error(error.what());
    }
  }();
  if (uri.kind == DatabaseUri::Sqlite) {
    return std::make_unique<SqliteReportStore>(uri.target, options);
  }
  return std::make_unique<PostgresReportStore>(uri.target);
}

}  // namespace stats
