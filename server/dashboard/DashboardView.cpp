/*
 * Turns a dashboard URL's query into a DashboardView and writes a view back as a query for links.
 * ParseFormQuery splits and decodes the pairs, and both ParseDashboardView and ViewRefusal start
 * from the raw query through it. On the way back FilterQuery writes the filters, ExportQuery adds
 * the search, and ViewQuery adds the search and both paging cursors, with Append encoding the
 * values. A named period becomes days only while parsing and is written back by name, so the days
 * of such a link move with `today`.
 */
#include "DashboardView.h"

#include <charconv>

#include "PercentDecoding.h"
#include "UtcDay.h"

namespace stats {

namespace {

std::string FormDecode(std::string_view text) {
  std::string out;
  PercentDecode(text, out, PercentRule::Lenient);  // never a fault
  return out;
}

// The whole text has to be the number: from_chars takes no leading blank or plus sign, and the end
// check refuses leftovers. "-1" gives -1, while "+7", "7 ", "" and a value past 64 bits give
// nullopt.
std::optional<std::int64_t> ParseInt(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The first `limit` bytes of `text` or fewer, never ending inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte left out. While it is a continuation byte the cut would split a
  // character, so it moves back to the lead byte and drops that character whole: with limit 200
  // and a two-byte character at bytes 199 and 200, 199 bytes stay.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Only the value is encoded; the key goes in as it is, so it must hold unreserved characters only.
void Append(std::string& query, const char* key, const std::string& value) {
  if (!query.empty()) query += '&';
  query += key;
  query += '=';
  query += FormEncode(value);
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& DashboardPeriods() {
  // Every key but "all" and "custom" must be a whole number, since ParseDashboardView takes
  // ParseInt of it without checking the result.
  static const std::vector<std::pair<std::string, std::string>> periods = {
      {"7", "Last 7 days"}, {"30", "Last 30 days"}, {"90", "Last 90 days"},
      {"365", "Last year"}, {"all", "All time"},    {"custom", "Custom dates"},
  };
  return periods;
}

std::vector<std::pair<std::string, std::string>> ParseFormQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Skips the empty parts that "&&" or a leading "&" leaves.
    if (part.empty()) continue;
    // Splits at the first "=" and before decoding, so "a=b=c" gives "a" and "b=c", and an encoded
    // %3D or %26 stays part of its value.
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(FormDecode(part), "");
    } else {
      pairs.emplace_back(FormDecode(part.substr(0, eq)), FormDecode(part.substr(eq + 1)));
    }
  }
  return pairs;
}

std::string FormEncode(std::string_view value) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : value) {
    // Unsigned, because a negative char would make byte >> 4 a negative index into hex. The two
    // bytes C3 A9 become %C3%A9, and a blank becomes %20.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' || byte == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

DashboardView ParseDashboardView(std::string_view query, std::int64_t today) {
  DashboardView view;
  std::optional<std::int64_t> since, until;
  bool periodGiven = false;
  // Pairs apply in order, so a repeated key overwrites the earlier one. An empty product, os or
  // version matches no branch and sets no filter, which is how an empty form field is passed over.
  for (const auto& [key, value] : ParseFormQuery(query)) {
    if (key == "product" && !value.empty()) {
      view.filter.product = value;
    } else if (key == "os" && !value.empty()) {
      view.filter.os = value;
    } else if (key == "version" && !value.empty()) {
      view.filter.version = value;
    } else if (key == "compare") {
      view.compare = value;
    } else if (key == "against") {
      view.against = value;
    } else if (key == "reason") {
      const auto reason = ParseInt(value);
      // The range is checked on the 64-bit value, before the cast to int could change it.
      if (reason && *reason >= UnknownReason && *reason <= 6) {
        view.filter.reason = static_cast<int>(*reason);
      }
    } else if (key == "period") {
      for (const auto& period : DashboardPeriods()) {
        if (period.first == value) {
          view.period = value;
          periodGiven = true;
        }
      }
    } else if (key == "day") {
      // Sets both ends; a since or until later in the query still replaces its own end.
      since = until = ParseUtcDay(value);
    } else if (key == "since") {
      since = ParseUtcDay(value);
    } else if (key == "until") {
      until = ParseUtcDay(value);
    } else if (key == "product_search") {
      view.productSearch = CutUtf8(value, MaxProductSearch);
    } else if (key == "q") {
      view.search = value;
    } else if (key == "after") {
      view.after = ParseCursor(value);
    } else if (key == "common_after") {
      view.commonAfter = ParseCommonCursor(value);
    } else if (key == "tz") {
      view.timeZone = value;
    } else if (key == "overlay") {
      view.overlayPrevious = value == "previous";
    }
  }
  // Dates without a period are a custom period: a hand-written link needs no period=custom.
  if (!periodGiven && (since || until)) view.period = "custom";
  // A custom period may lack either end, which leaves that side open. Under a named period since
  // and until have no effect, and "all" leaves both days unset.
  if (view.period == "custom") {
    view.filter.sinceDay = since;
    view.filter.untilDay = until;
  } else if (view.period != "all") {
    // Both ends count as part of the period, hence the + 1: with today 20000, "7" gives days 19994
    // to 20000. The period here is the default "30" or a numeric key of DashboardPeriods, so
    // ParseInt has a value.
    view.filter.sinceDay = today - *ParseInt(view.period) + 1;
    view.filter.untilDay = today;
  }
  return view;
}

// Checks each q in the query, even one that a later q would replace in the view. Characters are
// counted after decoding by leaving out UTF-8 continuation bytes, so %C3%A9 counts as one.
std::optional<std::string> ViewRefusal(std::string_view query) {
  for (const auto& [key, value] : ParseFormQuery(query)) {
    if (key != "q") continue;
    std::size_t characters = 0;
    for (const char c : value) {
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    }
    if (characters > MaxSearchCharacters) {
      return "The search is " + std::to_string(characters) + " characters long; at most " +
             std::to_string(MaxSearchCharacters) + " are searched for.\n";
    }
  }
  return std::nullopt;
}

std::string FilterQuery(const DashboardView& view) {
  std::string query;
  if (view.filter.product) Append(query, "product", *view.filter.product);
  if (view.period == "custom" && (view.filter.sinceDay || view.filter.untilDay)) {
    // Dates alone are a custom period (ParseDashboardView), and one day is day=: the page links
    // every bar of a year of days, and each byte of its link is 366 of the page.
    if (view.filter.sinceDay && view.filter.sinceDay == view.filter.untilDay) {
      Append(query, "day", FormatUtcDay(*view.filter.sinceDay));
    } else {
      if (view.filter.sinceDay) Append(query, "since", FormatUtcDay(*view.filter.sinceDay));
      if (view.filter.untilDay) Append(query, "until", FormatUtcDay(*view.filter.untilDay));
    }
  } else {
    // Also taken by a custom period without days: period=custom has to be written then, or the
    // link would read back as the default period.
    Append(query, "period", view.period);
  }
  if (view.filter.os) Append(query, "os", *view.filter.os);
  if (view.filter.reason) Append(query, "reason", std::to_string(*view.filter.reason));
  if (view.filter.version) Append(query, "version", *view.filter.version);
  if (!view.compare.empty()) Append(query, "compare", view.compare);
  if (!view.against.empty()) Append(query, "against", view.against);
  if (!view.productSearch.empty()) Append(query, "product_search", view.productSearch);
  if (!view.timeZone.empty()) Append(query, "tz", view.timeZone);
  if (view.overlayPrevious) Append(query, "overlay", "previous");
  return query;
}

std::string ExportQuery(const DashboardView& view) {
  std::string query = FilterQuery(view);
  if (!view.search.empty()) Append(query, "q", view.search);
  return query;
}

// Adds the two cursors to what ExportQuery writes, each only when set, so a link to the first
// pages carries neither.
std::string ViewQuery(const DashboardView& view) {
  std::string query = FilterQuery(view);
  if (!view.search.empty()) Append(query, "q", view.search);
  if (view.after) Append(query, "after", FormatCursor(*view.after));
  if (view.commonAfter) Append(query, "common_after", FormatCommonCursor(*view.commonAfter));
  return query;
}

std::string FormatCursor(const TypedTextCursor& cursor) {
  return std::to_string(cursor.day) + "." + std::to_string(cursor.lastId);
}

std::optional<TypedTextCursor> ParseCursor(std::string_view text) {
  const std::size_t dot = text.find('.');
  // Splits at the first dot, and ParseInt refuses another one after it: "19994.57" gives day 19994
  // and id 57, while "1.2.3" gives nullopt.
  if (dot == std::string_view::npos) return std::nullopt;
  const auto day = ParseInt(text.substr(0, dot));
  const auto id = ParseInt(text.substr(dot + 1));
  if (!day || !id) return std::nullopt;
  return TypedTextCursor{*day, *id};
}

std::string FormatCommonCursor(const CommonTextCursor& cursor) {
  return std::to_string(cursor.count) + "." + std::to_string(cursor.newestId);
}

// Borrows ParseCursor, as both texts are two numbers around a dot; its day field then carries the
// count, so "12.345" gives count 12 and newest id 345.
std::optional<CommonTextCursor> ParseCommonCursor(std::string_view text) {
  const auto cursor = ParseCursor(text);
  if (!cursor) return std::nullopt;
  return CommonTextCursor{cursor->day, cursor->lastId};
}

}  // namespace stats
