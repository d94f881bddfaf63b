/*
 * Checks how a query string becomes a DashboardView and how ViewQuery turns the view back into a
 * query. Today is passed in as a day number, so the results do not depend on the clock. Values
 * that cannot be read mostly fall back to a default or to no filter, whereas a search that is too
 * long is reported separately by ViewRefusal.
 */
#include <gtest/gtest.h>

#include "DashboardView.h"
#include "UtcDay.h"

namespace stats {
namespace {

constexpr std::int64_t Today = 20089;  // 2025-01-01

// A period counts today as one of its days, so 7 runs from Today - 6 to Today. An explicit period
// wins over day and since, and day alone sets both ends. An unknown period falls back to 30, a
// reason of 7 or an empty product is dropped, and a lone % in the search stays as it is.
TEST(DashboardViewTest, QueriesBecomeFilters) {
  const struct {
    const char* query;
    const char* period;
    std::optional<std::string> product, os;
    // No value means that end is open. 2024-12-01 is 31 days before Today, hence 20058. The
    // impossible 2024-02-30 leaves both ends open while the period stays custom.
    std::optional<std::int64_t> since, until;
    std::optional<int> reason;
    std::string search;
  } rows[] = {
      {"", "30", {}, {}, Today - 29, Today, {}, ""},
      {"period=7", "7", {}, {}, Today - 6, Today, {}, ""},
      {"period=365&product=Photo+Tidy", "365", "Photo Tidy", {}, Today - 364, Today, {}, ""},
      {"period=all&os=Windows%20XP", "all", {}, "Windows XP", {}, {}, {}, ""},
      {"period=custom&since=2024-12-01&until=2024-12-10", "custom", {}, {}, 20058, 20067, {}, ""},
      {"since=2024-12-01", "custom", {}, {}, 20058, {}, {}, ""},
      {"day=2024-12-01&reason=0", "custom", {}, {}, 20058, 20058, 0, ""},
      {"day=2024-12-01&period=7", "7", {}, {}, Today - 6, Today, {}, ""},
      {"period=7&since=2024-12-01", "7", {}, {}, Today - 6, Today, {}, ""},
      {"period=custom&since=2024-02-30", "custom", {}, {}, {}, {}, {}, ""},
      {"reason=6&q=%3Cscript%3E", "30", {}, {}, Today - 29, Today, 6, "<script>"},
      {"reason=-1", "30", {}, {}, Today - 29, Today, -1, ""},
      {"reason=7&period=2&product=", "30", {}, {}, Today - 29, Today, {}, ""},
      {"q=100%&q2=x&&=", "30", {}, {}, Today - 29, Today, {}, "100%"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    const DashboardView view = ParseDashboardView(row.query, Today);
    EXPECT_EQ(view.period, row.period);
    EXPECT_EQ(view.filter.product, row.product);
    EXPECT_EQ(view.filter.os, row.os);
    EXPECT_EQ(view.filter.sinceDay, row.since);
    EXPECT_EQ(view.filter.untilDay, row.until);
    EXPECT_EQ(view.filter.reason, row.reason);
    EXPECT_EQ(view.search, row.search);
  }
}

// Compares two parsed views rather than two strings, because the written query may spell the same
// view differently, for example %20 for a plus.
TEST(DashboardViewTest, ALinkGivesTheSameViewBack) {
  const char* queries[] = {
      "product=A%26B%3D&period=custom&since=2024-12-01&until=2024-12-31&os=Windows+ME&reason=-1"
      "&q=caf%C3%A9+%22x%22&after=20080.4711",
      "period=all&common_after=12.345",
      "product=%E2%80%AE&period=90&reason=0",
      "day=2024-12-24&os=Windows+7",
      "product=Velmora+Studio&version=2.4.1%2Bbeta&compare=2.4.1%2Bbeta&against=2.3",
  };
  for (const char* query : queries) {
    SCOPED_TRACE(query);
    const DashboardView view = ParseDashboardView(query, Today);
    // The same Today is used for both parses; otherwise a relative period such as 90 would give
    // different days.
    const DashboardView again = ParseDashboardView(ViewQuery(view), Today);
    EXPECT_EQ(again.period, view.period);
    EXPECT_EQ(again.filter.product, view.filter.product);
    EXPECT_EQ(again.filter.os, view.filter.os);
    EXPECT_EQ(again.filter.sinceDay, view.filter.sinceDay);
    EXPECT_EQ(again.filter.untilDay, view.filter.untilDay);
    EXPECT_EQ(again.filter.reason, view.filter.reason);
    EXPECT_EQ(again.search, view.search);
    EXPECT_EQ(again.filter.version, view.filter.version);
    EXPECT_EQ(again.compare, view.compare);
    EXPECT_EQ(again.against, view.against);
    // Both must agree on having a cursor before the values are compared, since the check below
    // looks at one of them and then reads both.
    ASSERT_EQ(again.after.has_value(), view.after.has_value());
    if (view.after) {
      EXPECT_EQ(again.after->day, view.after->day);
      EXPECT_EQ(again.after->lastId, view.after->lastId);
    }
    // The cursor of the common texts holds a count and an id, where the one above holds a day and
    // an id: "12.345" is count 12 and newest id 345.
    ASSERT_EQ(again.commonAfter.has_value(), view.commonAfter.has_value());
    if (view.commonAfter) {
      EXPECT_EQ(again.commonAfter->count, view.commonAfter->count);
      EXPECT_EQ(again.commonAfter->newestId, view.commonAfter->newestId);
    }
  }
}

// An empty version means no filter, so it is an empty optional. The two compared versions are
// empty strings when absent. An escaped plus stays a plus: "1.0-beta%2B7" is read as "1.0-beta+7".
TEST(DashboardViewTest, AVersionAndTheComparedVersionsComeFromTheQuery) {
  const struct {
    const char* query;
    std::optional<std::string> version;
    const char* compare;
    const char* against;
  } rows[] = {
      {"product=A&version=2.4.1", "2.4.1", "", ""},
      {"product=A&version=", {}, "", ""},
      {"product=A&compare=v3&against=v2", {}, "v3", "v2"},
      {"version=1.0-beta%2B7&compare=1.0", "1.0-beta+7", "1.0", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    const DashboardView view = ParseDashboardView(row.query, Today);
    EXPECT_EQ(view.filter.version, row.version);
    EXPECT_EQ(view.compare, row.compare);
    EXPECT_EQ(view.against, row.against);
  }
}

// The limit counts characters after decoding, not bytes. 200 times "%C3%A9" is 1,200 bytes of
// query and 400 bytes of UTF-8, but 200 characters, so it passes. Values of other keys are not
// held to this limit.
TEST(DashboardViewTest, ASearchLongerThanTheLimitIsRefusedWithAMessage) {
  // The count constructor of std::string repeats a single char, so the six-character escape needs
  // a loop.
  const auto repeat = [](const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  const struct {
    const char* name;
    std::string query;
    bool refused;
  } rows[] = {
      {"no search", "product=A", false},
      {"200 letters", "q=" + std::string(200, 'a'), false},
      {"201 letters", "q=" + std::string(201, 'a'), true},
      {"200 two-byte characters, escaped", "q=" + repeat("%C3%A9", 200), false},
      {"201 two-byte characters, escaped", "q=" + repeat("%C3%A9", 201), true},
      {"60,000 bytes", "q=" + std::string(60000, 'x'), true},
      {"a long value of another key", "product=" + std::string(1000, 'p'), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto refusal = ViewRefusal(row.query);
    EXPECT_EQ(refusal.has_value(), row.refused);
    // The message has to tell the limit, so a change of the limit needs a change here too.
    if (refusal) {
      EXPECT_NE(refusal->find("at most 200"), std::string::npos) << *refusal;
    }
  }
}

// A cursor is two whole numbers with one dot between them. The first may be negative, as a day
// before 1970 is; a missing side, a second dot or a letter gives no cursor.
TEST(DashboardViewTest, CursorsReadOnlyTwoNumbers) {
  const struct {
    const char* text;
    bool valid;
  } rows[] = {{"20080.4711", true}, {"-3.0", true}, {"20080", false}, {"a.b", false},
              {"1.2.3", false},     {".5", false},  {"5.", false},    {"", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseCursor(row.text).has_value(), row.valid);
  }
}

}  // namespace
}  // namespace stats
