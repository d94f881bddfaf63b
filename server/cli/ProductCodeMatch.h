#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace stats {

// How `export` and `purge` find the product a maker names with --product. A maker writes the
// code as the uninstaller's command line gives it to the program, and the program makes every
// "_" of it a blank before it sends it (wire::ProductCodeBlank), so `Velmora_Studio` and
// "Velmora Studio" name the one stored product "Velmora Studio". Plain functions over the list
// of stored codes (ReportReader::Products); no I/O.

// The code the program sends for `given`: every "_" a blank.
std::string ProgramProductCode(const std::string& given);

// What a --product names among the stored codes.
struct ProductMatch {
  // The stored code it names: the program's reading of `given` when that is stored, else
  // `given` exactly as written when that is stored (a code with "_" that some other sender
  // stored, which the program never sends). nullopt when neither is.
  std::optional<std::string> product;
  // When nothing matched: the stored codes nearest to it (NearestProductCodes).
  std::vector<std::string> nearest;
};
ProductMatch MatchProductCode(const std::string& given, const std::vector<std::string>& stored);

// The stored codes that a maker who typed `given` may have meant, nearest first (then in code
// order), at most `limit`. Both sides are compared in the program's reading with ASCII letters
// in lower case; a code is near when one of the two (not empty) starts with the other (a code typed
// short, or with a version after it), or when at most max(2, a quarter of the typed length, at most
// 8) letters added, removed or changed turn one into the other. The distance is that count (for a
// start, the length that differs).
std::vector<std::string> NearestProductCodes(const std::string& given,
                                             const std::vector<std::string>& stored,
                                             std::size_t limit = 5);

// The failure text of a --product that names no stored code: what it was read as and the
// nearest codes, each quoted and with its control characters made harmless for a terminal
// (a stored code is whatever a sender made up).
std::string NoSuchProductMessage(const std::string& given, const ProductMatch& match,
                                 bool anyStored);

}  // namespace stats
