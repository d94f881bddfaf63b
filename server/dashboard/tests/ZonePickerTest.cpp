/*
 * Renders the time zone picker for several views and checks the HTML as text, alongside the zone
 * list it offers. The first test takes ZoneNames on its own: its size, first entry, what it
 * includes and leaves out, and that TimeZone opens each name. The second reads the rendered
 * options back through OptionsOf and compares them with that list. The last passes markup as the
 * zone name.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "DashboardView.h"
#include "TimeZone.h"
#include "ZoneNames.h"
#include "ZonePicker.h"

namespace stats {
namespace {

// The text of every option of the picker, in order, and the selected ones.
struct Options {
  std::vector<std::string> all, selected;
};
Options OptionsOf(const std::string& html) {
  Options options;
  // Group 2 tells whether the option is selected and group 3 is its text, still HTML-escaped. An
  // option with any other attribute does not match and would be missing from the counts below.
  static const std::regex option("<option( value=\"\")?( selected)?>([^<]*)</option>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.all.push_back((*it)[3]);
    if ((*it)[2].matched) options.selected.push_back((*it)[3]);
  }
  return options;
}

TEST(ZonePickerTest, TheListHoldsThePlacesOfTheDatabaseEachOfWhichOpens) {
  const std::vector<std::string>& names = ZoneNames();
  // Stops the test on failure, since front() needs a list that is not empty.
  ASSERT_GT(names.size(), 400u);
  EXPECT_EQ(names.front(), "UTC");
  for (const char* listed : {"UTC", "Europe/Berlin", "America/Los_Angeles", "Asia/Kolkata",
                             "Asia/Kathmandu", "America/Argentina/Buenos_Aires", "Asia/Calcutta",
                             "Australia/Lord_Howe", "Pacific/Chatham"}) {
    SCOPED_TRACE(listed);
    EXPECT_TRUE(IsListedZone(listed));
  }
  // Aliases and made-up names are not offered (a URL may still give an alias).
  for (const char* unlisted : {"US/Pacific", "Etc/GMT+5", "GMT+5", "europe/berlin", "", "<b>"}) {
    SCOPED_TRACE(unlisted);
    EXPECT_FALSE(IsListedZone(unlisted));
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(TimeZone::Open(name));
  }
}

TEST(ZonePickerTest, ThePageZoneIsSelectedAndEveryListedZoneOffered) {
  const struct {
    const char* name;
    const char* tz;          // the query's
    const char* serverZone;  // --time-zone; nullptr: UTC
    const char* selected;    // the selected option's text
    std::size_t extra;       // options beside the server's and the list's
  } rows[] = {
      {"no tz, server in UTC", "", nullptr, "UTC (server default)", 0},
      {"no tz, server in Los Angeles", "", "America/Los_Angeles",
       "America/Los_Angeles (server default)", 0},
      {"a listed zone", "Asia/Kathmandu", "Europe/Berlin", "Asia/Kathmandu", 0},
      {"UTC asked for", "UTC", "Europe/Berlin", "UTC", 0},
      {"an alias the list does not hold", "US/Pacific", nullptr, "US/Pacific", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DashboardView view;
    view.timeZone = row.tz;
    // The query's zone wins over the server's. With neither, the name stays empty and
    // view.filter.zone keeps its default, yet the picker must still show UTC.
    const std::string zoneName = *row.tz ? row.tz : (row.serverZone ? row.serverZone : "");
    if (!zoneName.empty()) view.filter.zone = TimeZone::Open(zoneName);
    const std::string html = ZonePicker(view);
    const std::string shown = zoneName.empty() ? "UTC" : zoneName;
    EXPECT_EQ(html.rfind("<label>Time zone <select name=\"tz\" id=\"time-zone\" data-zone=\"" +
                             shown + "\">",
                         0),
              0u)
        << html.substr(0, 200);
    const Options options = OptionsOf(html);
    ASSERT_EQ(options.selected, std::vector<std::string>{row.selected});
    // The server's option comes first, then the extra one if the row has it, then the list:
    // US/Pacific gives 1 + 1 + the list's size. A wrong count must stop here, because the iterator
    // offset below relies on it.
    ASSERT_EQ(options.all.size(), 1 + row.extra + ZoneNames().size());
    const std::vector<std::string> listed(options.all.begin() + 1 + row.extra, options.all.end());
    EXPECT_EQ(listed, ZoneNames());
    // The region groups: Los Angeles under America, Kathmandu under Asia.
    EXPECT_NE(html.find("<optgroup label=\"America\">"), std::string::npos);
    EXPECT_LT(html.find("<optgroup label=\"Asia\">"), html.find(">Asia/Kathmandu<"));
    // The "<" right after the name skips "America/Los_Angeles (server default)", so the list's own
    // entry is found.
    EXPECT_GT(html.find("<optgroup label=\"Asia\">"), html.find(">America/Los_Angeles<"));
  }
}

TEST(ZonePickerTest, ANameFromTheQueryIsEscaped) {
  DashboardView view;
  view.timeZone = "\"><script>alert(1)</script>";
  const std::string html = ZonePicker(view);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("<option selected>&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;</option>"),
            std::string::npos)
      << html.substr(0, 300);
}

}  // namespace
}  // namespace stats
