/*
 * Checks the links with which the dashboard changes its filters. A query is parsed to a view, a
 * With function or Without returns a changed view, and ViewHref writes it as a link, which must
 * parse back to the same values. FilterChips builds on the same steps to give each active filter a
 * link that removes it. The links are compared as whole strings, so the order of the parameters is
 * fixed here too.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FilterLinks.h"

namespace stats {
namespace {

// Named periods are counted back from this day, so the views do not depend on the clock.
constexpr std::int64_t Today = 20089;  // 2025-01-01

DashboardView View(const char* query) { return ParseDashboardView(query, Today); }

// A changed filter drops both page cursors, as they point into the old list. Version and the two
// compared versions belong to a product: they go when it changes or is removed, and stay when the
// same product is chosen again. Custom days replace the period in the link, written as day when
// both ends are equal, so 20080 to 20080 gives day=2024-12-23. Removing the days brings back
// period=30.
TEST(FilterLinksTest, ALinkAddsOneFilterAndKeepsTheOthers) {
  const struct {
    const char* name;
    const char* query;
    // Each lambda has a type of its own; std::function gives them one, so that they fit in a
    // table.
    std::function<DashboardView(DashboardView)> change;
    const char* href;
  } rows[] = {
      {"a reason", "period=7", [](DashboardView v) { return WithReason(std::move(v), 3); },
       "/?period=7&reason=3"},
      {"none of the seven", "", [](DashboardView v) { return WithReason(std::move(v), -1); },
       "/?period=30&reason=-1"},
      {"a reason in place of another", "reason=1&os=Windows+7",
       [](DashboardView v) { return WithReason(std::move(v), 0); },
       "/?period=30&os=Windows%207&reason=0"},
      {"Windows, keeping product, zone and search",
       "product=PhotoTidy&period=90&tz=Europe%2FBerlin&q=slow",
       [](DashboardView v) { return WithOs(std::move(v), "Windows XP"); },
       "/?product=PhotoTidy&period=90&os=Windows%20XP&tz=Europe%2FBerlin&q=slow"},
      {"a product, back to the first pages", "q=x&after=20080.4711&common_after=12.345",
       [](DashboardView v) { return WithProduct(std::move(v), "A&B"); },
       "/?product=A%26B&period=30&q=x"},
      {"a day", "product=P&period=30&reason=2",
       [](DashboardView v) { return WithDays(std::move(v), 20080, 20080); },
       "/?product=P&day=2024-12-23&reason=2"},
      {"a bar of seven days", "period=365&product_search=tidy",
       [](DashboardView v) { return WithDays(std::move(v), 20060, 20066); },
       "/?since=2024-12-03&until=2024-12-09&product_search=tidy"},
      {"hostile Windows name", "",
       [](DashboardView v) { return WithOs(std::move(v), "\"><script>x</script>&reason=1#"); },
       "/?period=30&os=%22%3E%3Cscript%3Ex%3C%2Fscript%3E%26reason%3D1%23"},
      {"hostile search kept", "q=%22%3E%3Cb%3E%27",
       [](DashboardView v) { return WithReason(std::move(v), 6); },
       "/?period=30&reason=6&q=%22%3E%3Cb%3E%27"},
      {"a version, keeping the versions compared", "product=P&compare=2.0&against=1.0",
       [](DashboardView v) { return WithVersion(std::move(v), "2.0 beta&1"); },
       "/?product=P&period=30&version=2.0%20beta%261&compare=2.0&against=1.0"},
      {"another product: not its version", "product=P&version=2.0&compare=2.0&against=1.0&os=X",
       [](DashboardView v) { return WithProduct(std::move(v), "Q"); },
       "/?product=Q&period=30&os=X"},
      {"the same product keeps its version", "product=P&version=2.0",
       [](DashboardView v) { return WithProduct(std::move(v), "P"); },
       "/?product=P&period=30&version=2.0"},
      {"without the version", "product=P&version=2.0&compare=2.0",
       [](DashboardView v) { return Without(std::move(v), ViewFilter::Version); },
       "/?product=P&period=30&compare=2.0"},
      {"without the product, nor its version", "product=P&version=2.0&against=1.0&period=7",
       [](DashboardView v) { return Without(std::move(v), ViewFilter::Product); }, "/?period=7"},
      {"without the product", "product=P&os=Windows+XP&period=7",
       [](DashboardView v) { return Without(std::move(v), ViewFilter::Product); },
       "/?period=7&os=Windows%20XP"},
      {"without the days", "period=custom&since=2024-12-01&until=2024-12-02&reason=0&tz=UTC",
       [](DashboardView v) { return Without(std::move(v), ViewFilter::Days); },
       "/?period=30&reason=0&tz=UTC"},
      {"without the search, first pages", "q=slow&after=20080.4711&os=X",
       [](DashboardView v) { return Without(std::move(v), ViewFilter::Search); },
       "/?period=30&os=X"},
      {"without a reason not set", "period=all",
       [](DashboardView v) { return Without(std::move(v), ViewFilter::Reason); }, "/?period=all"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The view is passed by value into the change, so no row can affect another.
    EXPECT_EQ(ViewHref(row.change(View(row.query))), row.href);
  }
}

// What a browser does with an href: undo the HTML escapes (none are expected), take the query.
std::string QueryOf(const std::string& href) {
  // Skips the "/?" with which the links begin.
  std::string query = href.substr(2);
  // Five characters, the length of "&amp;", shrink to one, so the text gets shorter with each pass
  // and the loop ends.
  for (std::size_t at; (at = query.find("&amp;")) != std::string::npos;) query.replace(at, 5, "&");
  return query;
}

TEST(FilterLinksTest, HostileValuesComeBackAsTheyWere) {
  const std::string values[] = {
      "\"><img src=x onerror=alert(1)>", "a&b=c#d",  "100% + 1",
      "caf\xc3\xa9 \xe2\x80\xae",        "'single'", "Windows\tXP\n",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    // The value goes into two parameters at once, so an unescaped & or # would cut the first or
    // spill into the second. The search checks that a filter set before is carried along: "x%26y"
    // is read as "x&y" and must be so again after the link.
    const std::string href = ViewHref(WithOs(WithProduct(View("q=x%26y"), value), value));
    // Nothing that ends an attribute or starts markup or a character reference's name.
    EXPECT_EQ(href.find_first_of("<>\"' ;#"), std::string::npos) << href;
    // The temporary string lives until the end of this statement, long enough for the parse.
    const DashboardView again = View(QueryOf(href).c_str());
    EXPECT_EQ(again.filter.product, value);
    EXPECT_EQ(again.filter.os, value);
    EXPECT_EQ(again.search, "x&y");
  }
}

// Chips come in a fixed order: product, days, Windows, reason, version, search. The time zone gets
// no chip but stays in the links. The value is the text as it is, such as P with a bare quote, so
// whoever writes it into HTML has to escape it; the link is already percent-encoded.
TEST(FilterLinksTest, EachActiveFilterIsAChipThatRemovesItAlone) {
  const DashboardView view = View(
      "product=P%22&period=custom&since=2024-12-01&until=2024-12-07&os=Windows+XP&reason=-1"
      "&version=3.1&q=slow&tz=Asia%2FTokyo");
  const std::vector<FilterChip> chips = FilterChips(view);
  const struct {
    ViewFilter filter;
    const char* name;
    const char* value;
    const char* href;
  } expected[] = {
      // Without the product, its version goes too.
      {ViewFilter::Product, "Product", "P\"",
       "/?since=2024-12-01&until=2024-12-07&os=Windows%20XP&"
       "reason=-1&tz=Asia%2FTokyo&q=slow"},
      {ViewFilter::Days, "Days", "2024-12-01 to 2024-12-07",
       "/?product=P%22&period=30&os=Windows%20XP&reason=-1&version=3.1&"
       "tz=Asia%2FTokyo&q=slow"},
      {ViewFilter::Os, "Windows", "Windows XP",
       "/?product=P%22&since=2024-12-01&until=2024-12-07&"
       "reason=-1&version=3.1&tz=Asia%2FTokyo&q=slow"},
      {ViewFilter::Reason, "Reason", "(none of the seven)",
       "/?product=P%22&since=2024-12-01&until=2024-12-07&"
       "os=Windows%20XP&version=3.1&tz=Asia%2FTokyo&q=slow"},
      {ViewFilter::Version, "Version", "3.1",
       "/?product=P%22&since=2024-12-01&until=2024-12-07&"
       "os=Windows%20XP&reason=-1&tz=Asia%2FTokyo&q=slow"},
      {ViewFilter::Search, "Typed text", "slow",
       "/?product=P%22&since=2024-12-01&until=2024-12-07&"
       "os=Windows%20XP&reason=-1&version=3.1&tz=Asia%2FTokyo"},
  };
  // The loop uses the same index for both lists, so a different count has to stop the test first.
  ASSERT_EQ(chips.size(), std::size(expected));
  for (std::size_t i = 0; i < chips.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(chips[i].filter, expected[i].filter);
    EXPECT_EQ(chips[i].name, expected[i].name);
    EXPECT_EQ(chips[i].value, expected[i].value);
    EXPECT_EQ(chips[i].href, expected[i].href);
  }
  // A named period, the zone and the product search are no filters to remove.
  EXPECT_TRUE(FilterChips(View("period=90&tz=UTC&product_search=x")).empty());
  // Both spellings give the same single day, which the chip shows as one date instead of a range.
  for (const char* query : {"since=2024-12-05&until=2024-12-05", "day=2024-12-05"}) {
    SCOPED_TRACE(query);
    const auto single = FilterChips(View(query));
    // An ASSERT, because the next line reads the first chip.
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].value, "2024-12-05");
  }
}

}  // namespace
}  // namespace stats
