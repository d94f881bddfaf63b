/*
 * Turns a cursor's rows into export text piece by piece, so that the whole body is never held at
 * once. The first Next writes the head, and each call adds rows until the piece is full or the
 * cursor runs out. The call that returns false may still have appended text, so the caller must
 * write that out too; calls after it append nothing.
 */
#include "ExportStreams.h"

#include "LocalDays.h"

namespace stats {

ReportsExportStream::ReportsExportStream(std::unique_ptr<ReportCursor> cursor, ExportFormat format,
                                         ExportTarget target,
                                         std::shared_ptr<const TimeZone> dayZone)
    : cursor_(std::move(cursor)),
      format_(format),
      target_(target),
      dayZone_(dayZone && !dayZone->IsUtc() ? std::move(dayZone) : nullptr) {}

bool ReportsExportStream::Next(std::string& out) {
  if (!cursor_) return false;
  if (!started_) {
    out += ExportHeader(format_);
    started_ = true;
  }
  // Measured from the current size, so text already in `out` does not shorten the piece.
  const std::size_t end = out.size() + PieceBytes;
  StoredReport report;
  while (out.size() < end) {
    if (!cursor_->Next(report)) {
      cursor_.reset();
      return false;
    }
    // Replaces the stored UTC day; dayZone_ is null for UTC, which keeps it.
    if (dayZone_) report.day = LocalDayOfHour(*dayZone_, HourOfMs(report.receivedAtMs));
    AppendExportRow(format_, report, out, target_);
    ++rows_;
  }
  return true;
}

CountsExportStream::CountsExportStream(std::unique_ptr<CountRowsCursor> cursor,
                                       const CountRowsQuery& query, bool csv)
    : cursor_(std::move(cursor)), body_(query, csv) {}

bool CountsExportStream::Next(std::string& out) {
  if (!cursor_) return false;
  if (!started_) {
    body_.Head(out);
    started_ = true;
  }
  const std::size_t end = out.size() + PieceBytes;
  CountRow row;
  while (out.size() < end) {
    if (!cursor_->Next(row)) {
      cursor_.reset();
      // The cursor is gone by now, so the tail is written only once.
      body_.Tail(out);
      return false;
    }
    body_.Row(row, out);
    ++rows_;
  }
  return true;
}

}  // namespace stats
