#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CountsExport.h"
#include "ExportFormat.h"
#include "ReportReader.h"
#include "TimeZone.h"

namespace stats {

// The body of an export, piece by piece, as its cursor reads it: the download's chunks and the
// command line's writes. What it holds is one piece and the cursor's chunk, whatever the period.
// The reader its cursor belongs to must outlive it.
class ExportStream {
 public:
  // A piece ends at the first row that takes it to this many bytes or more.
  static constexpr std::size_t PieceBytes = 64 * 1024;

  virtual ~ExportStream() = default;
  // Appends the next piece to `out`; false once the body is whole (the last piece may be empty).
  // Throws what the cursor throws.
  virtual bool Next(std::string& out) = 0;
  // The rows written so far.
  std::int64_t Rows() const { return rows_; }

 protected:
  std::int64_t rows_ = 0;
};

// The reports of a cursor in one of the two formats (ExportFormat.h). With a `dayZone` other
// than UTC, the day column is the report's day in it as the counts and the filters take it (the
// day of its UTC hour, LocalDayOfHour); else the stored UTC day.
class ReportsExportStream : public ExportStream {
 public:
  ReportsExportStream(std::unique_ptr<ReportCursor> cursor, ExportFormat format,
                      ExportTarget target = ExportTarget::File,
                      std::shared_ptr<const TimeZone> dayZone = nullptr);
  bool Next(std::string& out) override;

 private:
  std::unique_ptr<ReportCursor> cursor_;
  ExportFormat format_;
  ExportTarget target_;
  std::shared_ptr<const TimeZone> dayZone_;
  bool started_ = false;
};

// The counts of a cursor as CSV or JSON (CountsBody).
class CountsExportStream : public ExportStream {
 public:
  CountsExportStream(std::unique_ptr<CountRowsCursor> cursor, const CountRowsQuery& query,
                     bool csv);
  bool Next(std::string& out) override;

 private:
  std::unique_ptr<CountRowsCursor> cursor_;
  CountsBody body_;
  bool started_ = false;
};

}  // namespace stats
