/*
 * Checks the two halves of the log line format with tables of named rows: first which style is
 * chosen, then which bytes that style produces. Both functions take everything they depend on as
 * arguments, so the tests never touch the environment, the clock or the real standard error. A new
 * case is one more row.
 */
#include <gtest/gtest.h>

#include <optional>

#include "LogLineFormat.h"

namespace stats {
namespace {

// The row past 64 bits holds 2^64, which would wrap to 0 in a parser without an overflow check.
// Its standard error therefore has inode 0, so that such a parser would find a match and fail the
// row. The row after it holds the largest value that fits, which must still be accepted.
TEST(LogLineFormatTest, TheJournalsStyleOnlyWhenJournalStreamNamesStandardError) {
  const StreamIdentity standardError{64769, 1234567};
  const struct {
    const char* name;
    const char* journalStream;
    // Inside the struct this name hides the constant above; the rows' initializers still refer to
    // the constant.
    std::optional<StreamIdentity> standardError;
    LogLineStyle style;
  } rows[] = {
      {"no JOURNAL_STREAM: a terminal, a file, a plain service", nullptr, standardError,
       LogLineStyle::Timestamped},
      {"JOURNAL_STREAM names standard error", "64769:1234567", standardError,
       LogLineStyle::Journal},
      {"another inode: standard error was sent elsewhere", "64769:1234568", standardError,
       LogLineStyle::Timestamped},
      {"another device", "64770:1234567", standardError, LogLineStyle::Timestamped},
      {"standard error cannot be told", "64769:1234567", std::nullopt, LogLineStyle::Timestamped},
      {"empty", "", standardError, LogLineStyle::Timestamped},
      {"no colon", "647691234567", standardError, LogLineStyle::Timestamped},
      {"no inode", "64769:", standardError, LogLineStyle::Timestamped},
      {"no device", ":1234567", standardError, LogLineStyle::Timestamped},
      {"a sign", "+64769:1234567", standardError, LogLineStyle::Timestamped},
      {"a trailing blank", "64769:1234567 ", standardError, LogLineStyle::Timestamped},
      {"a number past 64 bits", "64769:18446744073709551616", StreamIdentity{64769, 0},
       LogLineStyle::Timestamped},
      {"the largest inode", "64769:18446744073709551615",
       StreamIdentity{64769, 18446744073709551615u}, LogLineStyle::Journal},
  };
  for (const auto& row : rows) {
    // Adds the row's name to a failure message; EXPECT_EQ does not stop the loop, so one run shows
    // every failing row.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ChooseLogLineStyle(row.journalStream, row.standardError), row.style);
  }
}

// Rows compare the whole output, so a missing or doubled final newline fails too. The database
// message ends in a newline of its own and must still give two lines, not a third one with an
// empty text.
TEST(LogLineFormatTest, ALineCarriesItsTimeOrItsPriority) {
  // One fixed time serves all rows; the journal rows pass it too, and their expected lines show
  // that it is left out.
  const std::time_t at = 1798729445;  // 2026-12-31T15:04:05Z
  const struct {
    const char* name;
    LogLineStyle style;
    LogPriority priority;
    const char* text;
    const char* line;
  } rows[] = {
      {"timestamped, as before the journal's style", LogLineStyle::Timestamped, LogPriority::Error,
       "store: cannot store reports", "2026-12-31T15:04:05Z store: cannot store reports\n"},
      {"timestamped whatever the priority", LogLineStyle::Timestamped, LogPriority::Info, "stopped",
       "2026-12-31T15:04:05Z stopped\n"},
      {"journal: an error", LogLineStyle::Journal, LogPriority::Error,
       "store: cannot store reports", "<3>store: cannot store reports\n"},
      {"journal: a warning", LogLineStyle::Journal, LogPriority::Warning, "heads full",
       "<4>heads full\n"},
      {"journal: a notice", LogLineStyle::Journal, LogPriority::Notice, "no dashboard",
       "<5>no dashboard\n"},
      {"journal: information", LogLineStyle::Journal, LogPriority::Info, "stopped", "<6>stopped\n"},
      {"journal: each line of a database's message keeps the priority", LogLineStyle::Journal,
       LogPriority::Error, "connection failed\nDETAIL: the server is starting up\n",
       "<3>connection failed\n<3>DETAIL: the server is starting up\n"},
      {"journal: an empty line inside is kept", LogLineStyle::Journal, LogPriority::Error, "a\n\nb",
       "<3>a\n<3>\n<3>b\n"},
      {"journal: an empty text is one empty event", LogLineStyle::Journal, LogPriority::Info, "",
       "<6>\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FormatLogLine(row.style, row.priority, at, row.text), row.line);
  }
}

}  // namespace
}  // namespace stats
