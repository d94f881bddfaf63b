#include "ProductCodeMatch.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "ExportFormat.h"
#include "VersionSplit.h"
#include "WireContract.h"

namespace stats {

namespace {

// The form in which two codes are compared for nearness: the program's reading, ASCII letters
// in lower case (other letters as they are: the page's product search folds no more).
std::string ComparisonKey(const std::string& code) {
  std::string key = ProgramProductCode(code);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The edit distance (Levenshtein) of `a` and `b` when it is at most `bound`, else bound + 1.
// Only the diagonal band |i - j| <= bound can hold such a path, so a stored code of 32 KiB costs
// its length times the band, not its length squared.
std::size_t BoundedDistance(const std::string& a, const std::string& b, std::size_t bound) {
  const std::size_t over = bound + 1;
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > bound) return over;
  std::vector<std::size_t> previous(b.size() + 1, over), current(b.size() + 1, over);
  for (std::size_t j = 0; j <= std::min(b.size(), bound); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t from = i > bound ? i - bound : 0;
    const std::size_t to = std::min(b.size(), i + bound);
    // The cells either side of the band stand for the paths outside it; the next row reads
    // only those and the band's own.
    if (from == 0) current[0] = i;
    if (from > 0) current[from - 1] = over;
    if (to < b.size()) current[to + 1] = over;
    std::size_t rowLeast = from == 0 ? current[0] : over;
    for (std::size_t j = std::max<std::size_t>(from, 1); j <= to; ++j) {
      const std::size_t change = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({change, previous[j] + 1, current[j - 1] + 1, over});
      rowLeast = std::min(rowLeast, current[j]);
    }
    if (rowLeast > bound) return over;
    std::swap(previous, current);
  }
  return std::min(previous[b.size()], over);
}

std::string Quoted(const std::string& code) { return "\"" + PrintableText(code, true) + "\""; }

}  // namespace

std::string ProgramProductCode(const std::string& given) {
  std::string code = given;
  std::replace(code.begin(), code.end(), wire::ProductCodeBlank, ' ');
  return code;
}

ProductMatch MatchProductCode(const std::string& given, const std::vector<std::string>& stored) {
  const auto isStored = [&stored](const std::string& code) {
    return std::find(stored.begin(), stored.end(), code) != stored.end();
  };
  ProductMatch match;
  const std::string program = ProgramProductCode(given);
  if (isStored(program)) {
    match.product = program;
  } else if (isStored(given)) {
    match.product = given;
  } else {
    match.nearest = NearestProductCodes(given, stored);
  }
  return match;
}

std::vector<std::string> NearestProductCodes(const std::string& given,
                                             const std::vector<std::string>& stored,
                                             std::size_t limit) {
  const std::string key = ComparisonKey(given);
  const std::size_t bound = std::min<std::size_t>(8, std::max<std::size_t>(2, key.size() / 4));
  std::vector<std::tuple<std::size_t, std::string>> near;
  for (const std::string& code : stored) {
    const std::string other = ComparisonKey(code);
    std::size_t distance;
    // The empty code starts every code, and is near only by its length.
    if (!key.empty() && !other.empty() && (StartsWith(other, key) || StartsWith(key, other))) {
      distance = other.size() > key.size() ? other.size() - key.size() : key.size() - other.size();
    } else {
      distance = BoundedDistance(key, other, bound);
      if (distance > bound) continue;
    }
    near.emplace_back(distance, code);
  }
  std::sort(near.begin(), near.end());
  std::vector<std::string> codes;
  for (const auto& [distance, code] : near) {
    if (codes.size() == limit) break;
    codes.push_back(code);
  }
  return codes;
}

std::string NoSuchProductMessage(const std::string& given, const ProductMatch& match,
                                 bool anyStored) {
  std::string message = "no report of the product " + Quoted(given);
  const std::string program = ProgramProductCode(given);
  if (program != given) message += " (read as the program sends it: " + Quoted(program) + ")";
  if (!anyStored) return message + "; the database holds no report at all";
  if (match.nearest.empty())
    return message + "; no stored code is near it (uninstall-stats export lists the reports)";
  message += "; the nearest stored code";
  message += match.nearest.size() == 1 ? ": " : "s: ";
  for (std::size_t i = 0; i < match.nearest.size(); ++i) {
    if (i > 0) message += ", ";
    message += Quoted(match.nearest[i]);
  }
  // A code with its version at the end is stored as product and version apart, so a maker who
  // copies the uninstaller's code finds nothing: say how it was stored.
  const ProductVersion split = SplitProductVersion(program);
  if (!split.version.empty() &&
      std::find(match.nearest.begin(), match.nearest.end(), split.product) != match.nearest.end()) {
    message += "; a version at the end of a code is stored apart: product " +
               Quoted(split.product) + ", version " + Quoted(split.version) +
               " (export takes it as --product-version)";
  }
  return message;
}

}  // namespace stats
