#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "SqliteDatabase.h"

namespace stats {

// One INSERT (an upsert, mostly) that a batch runs for many rows of one table, with the rows
// bound into statements of several rows each (`VALUES (...), (...), ...`), prepared once: a
// statement of 16 rows costs SQLite about three quarters of 16 statements of one row (the
// statement's start, its cursors and its reset once instead of 16 times;
// docs/server-benchmarks.md, section 24). SQLite runs the rows of one statement in their order,
// each seeing the ones before it, so rows with the same key add up as they would one by one.
//
// Use: Begin(n) with the number of rows to come, then for each row its values in column order
// and EndRow(); a statement runs as soon as its rows are bound, the last one at the n-th EndRow.
// Values are copied as they are bound. Failures throw SqliteError from the statement that runs;
// the next Begin starts over. The database must outlive it; one thread at a time.
class SqliteRowsUpsert {
 public:
  // `insert`: "INSERT INTO table (columns...)"; `columns`: the values a row has; `rest`: what
  // follows the rows ("ON CONFLICT ... DO UPDATE ...", or nothing).
  SqliteRowsUpsert(SqliteDatabase& db, std::string_view insert, int columns, std::string_view rest);

  void Begin(std::size_t rows);
  SqliteRowsUpsert& Int(std::int64_t value);
  SqliteRowsUpsert& Text(std::string_view text);
  SqliteRowsUpsert& Blob(std::string_view bytes);
  void EndRow();

 private:
  // Rows a statement, largest first; a batch's rows go into the largest that the rows left fill.
  static constexpr std::array<std::size_t, 3> Sizes{16, 4, 1};

  void NextStatement();
  SqliteStatement& Current();

  int columns_;
  std::array<SqliteStatement, Sizes.size()> statements_;
  std::size_t left_ = 0;     // rows announced by Begin and not yet in a statement that ran
  std::size_t current_ = 0;  // index into Sizes of the statement being bound
  std::size_t rowsBound_ = 0;
  int nextParameter_ = 1;
};

}  // namespace stats
