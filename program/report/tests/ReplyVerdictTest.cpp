/*
 * Checks the two verdicts on a server reply that may still be arriving: whether it confirms the
 * report, and whether more data could still matter. Each row is a snapshot of the reply, judged by
 * IsConfirmed and IsVerdictFinal independently.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReplyVerdict.h"

namespace {

TEST(ReplyVerdict, ConfirmationAndFinality) {
  // Confirmation needs a last line of exactly "OK", with no blanks and in upper case. Every
  // confirmed row is final too; without confirmation, markup, a Connection: close header or a
  // closed connection ends the wait, so "ok" stays open until the server closes.
  const struct {
    const char* name;
    ReplySoFar reply;
    bool confirmed;
    bool final;
  } cases[] = {
      {"nothing yet", {false, "", false, false, false}, false, false},
      {"closed without data", {false, "", false, false, true}, false, true},
      {"header only, more to come", {true, "Content-Length: 4", false, false, false}, false, false},
      {"empty line after the header", {true, "", false, false, false}, false, false},
      {"OK last", {true, "OK", false, false, false}, true, true},
      {"OK then markup", {true, "OK", true, false, false}, true, true},
      {"ok in lower case", {true, "ok", false, false, false}, false, false},
      {"ok, then the server closes", {true, "ok", false, false, true}, false, true},
      {"OK with a trailing blank", {true, "OK ", false, false, false}, false, false},
      {"OK with a leading blank", {true, " OK", false, false, false}, false, false},
      {"a plain line after OK", {true, "more", false, false, false}, false, false},
      {"Connection: close header", {true, "Connection: close", false, true, false}, false, true},
      {"error page markup", {true, "", true, false, false}, false, true},
      {"OK, then the server closes", {true, "OK", false, false, true}, true, true},
      // A stale last line must not count when the list is empty.
      {"no lines but OK text", {false, "OK", false, false, false}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsConfirmed(c.reply), c.confirmed) << c.name;
    EXPECT_EQ(IsVerdictFinal(c.reply), c.final) << c.name;
  }
}

}  // namespace
