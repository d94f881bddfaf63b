#include "DatabaseUri.h"

#include <stdexcept>

namespace stats {
namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

DatabaseUri ParseDatabaseUri(const std::string& database) {
  if (StartsWith(database, "sqlite:")) {
    std::string path = database.substr(7);
    // "sqlite://PATH" is a common way to write the same; both name a file, not a host.
    if (StartsWith(path, "//")) path = path.substr(2);
    if (path.empty()) throw std::invalid_argument("database \"" + database + "\" names no file");
    return {DatabaseUri::Sqlite, path};
  }
  if (StartsWith(database, "postgresql://") || StartsWith(database, "postgres://")) {
    return {DatabaseUri::Postgresql, database};
  }
  throw std::invalid_argument("database \"" + database +
                              "\" is neither sqlite:PATH nor a postgresql:// URI");
}

}  // namespace stats
