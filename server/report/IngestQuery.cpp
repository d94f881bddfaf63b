/*
 * Turns the query of an ingest request into an IngestReport or an error text. Each pair is split,
 * percent-decoded, matched against one table of keys and stored as raw bytes; the first broken
 * rule ends the parse. Only once all three fields are there is one code page chosen for them
 * together and the UTF-8 copies made, since the choice reads every field. The reason is classified
 * from its raw bytes, so a wrong code page cannot change it.
 */
#include "IngestQuery.h"

#include <algorithm>
#include <array>
#include <string>

#include "PercentDecoding.h"
#include "WireContract.h"

namespace stats {
namespace {

// The program sends "Other: " and then the typed text; the other six texts come alone.
constexpr std::string_view OtherPrefix = wire::OtherPrefix;

struct Key {
  const char* name;
  std::string IngestReport::*raw;
  std::size_t limit;  // bytes after percent-decoding
};
// Each row ties a wire key to the raw field it fills and to its byte limit. The position in this
// table is also the index into the flags that catch repeated and missing keys.
constexpr std::array<Key, 3> Keys = {{
    {wire::ProductKey, &IngestReport::productRaw, kProductLimit},
    {wire::ReasonKey, &IngestReport::reasonRaw, kReasonLimit},
    {wire::OsKey, &IngestReport::osRaw, kOsLimit},
}};

IngestParse Refuse(std::string error) { return IngestParse{std::nullopt, std::move(error)}; }

// A piece of the query quoted for the error text, which goes into the reply and a log line: only
// printable ASCII as it is, other bytes as \xNN, and long pieces cut, so that a hostile query can
// neither break the line nor flood the log.
std::string Quoted(std::string_view piece) {
  static const char digits[] = "0123456789abcdef";
  constexpr std::size_t longest = 40;
  std::string out = "\"";
  // The limit counts input bytes, not output: 40 bytes that all need escaping give 160 characters.
  // The quote and the backslash are escaped too, so a quote in the input (0x22) cannot end the
  // quoted piece early.
  for (std::size_t i = 0; i < piece.size() && i < longest; ++i) {
    const auto byte = static_cast<unsigned char>(piece[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out += piece[i];
    } else {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0x0F];
    }
  }
  out += piece.size() > longest ? "\"..." : "\"";
  return out;
}

const char* FaultText(PercentFault fault) {
  return fault == PercentFault::NulByte ? "NUL byte" : "malformed percent escape";
}

}  // namespace

ReportCodePage ChooseReportCodePage(const TextDecoder& decoder, std::string_view productRaw,
                                    std::string_view reasonRaw, std::string_view osRaw) {
  std::string together(reasonRaw);
  // The blanks keep words of neighbouring fields from running together, which would upset the
  // choice's rules about what a single word mixes.
  together.append(1, ' ').append(productRaw).append(1, ' ').append(osRaw);
  ReportCodePage chosen;
  chosen.index = decoder.Choose(together);
  if (std::any_of(together.begin(), together.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    chosen.name = decoder.CodePages()[chosen.index];
  }
  return chosen;
}

IngestParse ParseIngestQuery(std::string_view query, const TextDecoder& decoder) {
  IngestReport report;
  std::array<bool, Keys.size()> seen{};
  std::size_t start = 0;
  while (true) {
    // The cuts at "&" and "=" come before the decoding, so "%26" or "%3D" stays inside its value.
    // An empty query or a trailing "&" leaves an empty pair, which is refused for having no "=".
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view pair = query.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) {
      return Refuse("query part " + Quoted(pair) + " has no \"=\"");
    }
    std::string key, value;
    if (const PercentFault fault = PercentDecode(pair.substr(0, equals), key, PercentRule::Strict);
        fault != PercentFault::None) {
      return Refuse(std::string(FaultText(fault)) + " in a query key");
    }
    if (const PercentFault fault =
            PercentDecode(pair.substr(equals + 1), value, PercentRule::Strict);
        fault != PercentFault::None) {
      return Refuse(std::string(FaultText(fault)) + " in the value of " + Quoted(key));
    }
    // The key is compared after decoding, so "%70rj" is "prj" and counts as its repeat.
    std::size_t index = 0;
    while (index < Keys.size() && key != Keys[index].name) ++index;
    if (index == Keys.size()) return Refuse("unknown query key " + Quoted(key));
    if (seen[index]) return Refuse("query key " + Quoted(key) + " given twice");
    if (value.size() > Keys[index].limit) {
      return Refuse("the value of " + Quoted(key) + " is longer than " +
                    std::to_string(Keys[index].limit) + " bytes");
    }
    seen[index] = true;
    report.*(Keys[index].raw) = std::move(value);
    if (end == query.size()) break;
    start = end + 1;
  }
  for (std::size_t index = 0; index < Keys.size(); ++index) {
    if (!seen[index]) return Refuse(std::string("query key \"") + Keys[index].name + "\" missing");
  }

  const ReportCodePage chosen =
      ChooseReportCodePage(decoder, report.productRaw, report.reasonRaw, report.osRaw);
  const std::size_t codePage = chosen.index;
  report.codePage = chosen.name;
  report.product = decoder.ToUtf8In(codePage, report.productRaw);
  report.reasonText = decoder.ToUtf8In(codePage, report.reasonRaw);
  report.os = decoder.ToUtf8In(codePage, report.osRaw);
  const std::string_view reasonRaw = report.reasonRaw;
  // The prefix includes its blank: "Other: " with nothing after it gives Other and an empty typed
  // text, while "Other:" matches no reason at all.
  if (reasonRaw.substr(0, OtherPrefix.size()) == OtherPrefix) {
    report.reason = Reason::Other;
    report.typedText = decoder.ToUtf8In(codePage, reasonRaw.substr(OtherPrefix.size()));
  } else {
    report.reason = ReasonFromName(reasonRaw);
    // "Other" comes only with its prefix; alone it is a text the program never sends.
    if (report.reason == Reason::Other) report.reason.reset();
  }
  return IngestParse{std::move(report), {}};
}

}  // namespace stats
