#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace stats {

class ReportReader;

// The --product option of the commands that pick one product's reports (export, purge,
// redecode): a product code as the program takes it on its command line, so `Velmora_Studio` and
// "Velmora Studio" are one product (ProductCodeMatch.h). `product` (a std::string, or a
// std::optional of one where the option may be left out) receives the value; `what` begins the
// help line.
std::string ProductOptionHelp(const std::string& what);
template <typename Product>
CLI::Option* AddProductOption(CLI::App& command, Product& product, const std::string& what) {
  return command.add_option("--product", product, ProductOptionHelp(what));
}

// The stored code that `given` names among the reader's products. When it names none, `command`
// fails with RefusedValueExit, saying so with the nearest stored codes (FailCommand). Throws
// std::runtime_error when the database cannot be read.
std::string StoredProductCode(const std::string& command, ReportReader& reader,
                              const std::string& given);

}  // namespace stats
