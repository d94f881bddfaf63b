/*
 * Splits a batch of rows over three prepared INSERT statements of 16, 4 and 1 rows and runs each
 * one as soon as it is full. Begin sets how many rows are left and NextStatement picks the largest
 * statement they fill. The value methods bind at a running parameter number; EndRow checks the
 * row, runs a full statement and picks the next.
 */
#include "SqliteRowsUpsert.h"

#include <stdexcept>

namespace stats {
namespace {

// Two rows of two columns give `<insert> VALUES (?, ?), (?, ?) <rest>`.
std::string RowsSql(std::string_view insert, int columns, std::size_t rows, std::string_view rest) {
  std::string sql(insert);
  sql += " VALUES ";
  for (std::size_t row = 0; row < rows; ++row) {
    sql += row == 0 ? "(" : ", (";
    for (int column = 0; column < columns; ++column) sql += column == 0 ? "?" : ", ?";
    sql += ")";
  }
  sql += " ";
  sql += rest;
  return sql;
}

}  // namespace

SqliteRowsUpsert::SqliteRowsUpsert(SqliteDatabase& db, std::string_view insert, int columns,
                                   std::string_view rest)
    : columns_(columns),
      statements_{SqliteStatement(db, RowsSql(insert, columns, Sizes[0], rest).c_str()),
                  SqliteStatement(db, RowsSql(insert, columns, Sizes[1], rest).c_str()),
                  SqliteStatement(db, RowsSql(insert, columns, Sizes[2], rest).c_str())} {}

void SqliteRowsUpsert::Begin(std::size_t rows) {
  // A batch that failed half way left a statement half bound: its values are overwritten.
  left_ = rows;
  NextStatement();
}

void SqliteRowsUpsert::NextStatement() {
  // 23 rows left run as 16, 4, 1, 1 and 1. The search stops at the last size without testing it,
  // since one row fits while any are left.
  current_ = 0;
  while (current_ + 1 < Sizes.size() && Sizes[current_] > left_) ++current_;
  rowsBound_ = 0;
  nextParameter_ = 1;
}

SqliteStatement& SqliteRowsUpsert::Current() {
  // left_ reaches 0 when the last announced row has run, so a further value or EndRow throws
  // instead of binding into a finished statement.
  if (left_ == 0) throw std::logic_error("SqliteRowsUpsert: more rows than Begin announced");
  return statements_[current_];
}

SqliteRowsUpsert& SqliteRowsUpsert::Int(std::int64_t value) {
  Current().BindInt(nextParameter_++, value);
  return *this;
}

SqliteRowsUpsert& SqliteRowsUpsert::Text(std::string_view text) {
  Current().BindTextCopy(nextParameter_++, text);
  return *this;
}

SqliteRowsUpsert& SqliteRowsUpsert::Blob(std::string_view bytes) {
  Current().BindBlobCopy(nextParameter_++, bytes);
  return *this;
}

void SqliteRowsUpsert::EndRow() {
  SqliteStatement& statement = Current();
  // Parameters are numbered from 1 through the whole statement: with 3 columns, the next one after
  // the second row must be 7.
  if (nextParameter_ != static_cast<int>(rowsBound_ + 1) * columns_ + 1) {
    throw std::logic_error("SqliteRowsUpsert: a row with the wrong number of values");
  }
  if (++rowsBound_ < Sizes[current_]) return;
  left_ -= Sizes[current_];
  // Every value is bound again before the next run; clearing them would free the copies'
  // memory, which the next values' copies would allocate again.
  statement.RunKeepingValues();
  if (left_ > 0) NextStatement();
}

}  // namespace stats
