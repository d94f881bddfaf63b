#pragma once

#include <string>
#include <vector>

namespace stats::testing {

// Runs one query on the database the server writes to ("sqlite:PATH" or a postgresql:// URI)
// through its own connection and gives the first column of every row as text (NULL as
// "<null>"). Throws std::runtime_error when the query fails.
std::vector<std::string> QueryColumn(const std::string& database, const std::string& sql);

// The first column of the first row as a number.
long long QueryNumber(const std::string& database, const std::string& sql);

// Runs statements that return nothing (CREATE DATABASE ...). PostgreSQL only.
void ExecutePostgres(const std::string& uri, const std::string& sql);

// Runs statements that return nothing on either backend ("sqlite:PATH", created when needed, or
// a postgresql:// URI). Throws std::runtime_error.
void Execute(const std::string& database, const std::string& sql);

// The same URI with another database name in place of its path.
std::string WithDatabase(const std::string& uri, const std::string& database);

}  // namespace stats::testing
