#pragma once

#include <string>

namespace stats {

// The database setting as it may be shown in a log: a password in a PostgreSQL URI (the user
// info's "user:password@", or a "password=" parameter) is replaced by "***".
std::string DatabaseForLog(const std::string& database);

}  // namespace stats
