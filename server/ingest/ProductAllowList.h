#pragma once

#include <string>
#include <unordered_set>

namespace stats {

// The product codes the server accepts reports for, when the operator gives a list. Read once
// at start; then only read, from any thread.
class ProductAllowList {
 public:
  // Reads one product code per line (UTF-8, as the decoded product column holds it); blank lines
  // and lines beginning with '#' are skipped, a trailing CR is dropped, nothing else is trimmed
  // (a product code may begin or end with a blank). Throws std::runtime_error when the file
  // cannot be read.
  static ProductAllowList Load(const std::string& path);

  static ProductAllowList FromText(const std::string& text);

  bool Allows(const std::string& product) const { return products_.count(product) != 0; }
  std::size_t Size() const { return products_.size(); }

 private:
  std::unordered_set<std::string> products_;
};

}  // namespace stats
