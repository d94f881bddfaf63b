/*
 * Turns the text of --product into a code that is really stored: the reader's list is matched, and
 * the command fails when neither reading is in it.
 */
#include "ProductOption.h"

#include <vector>

#include "CommandLineErrors.h"
#include "ProductCodeMatch.h"
#include "ReportReader.h"

namespace stats {

std::string ProductOptionHelp(const std::string& what) {
  return what +
         ": the product code as an uninstaller gives it to the program, \"_\" for a blank "
         "(Velmora_Studio is \"Velmora Studio\"); a code that names no stored report exits 105 "
         "with the nearest stored codes";
}

std::string StoredProductCode(const std::string& command, ReportReader& reader,
                              const std::string& given) {
  const std::vector<std::string> stored = reader.Products();
  const ProductMatch match = MatchProductCode(given, stored);
  // FailCommand must not return here, because match.product is empty and the line below
  // dereferences it.
  if (!match.product)
    FailCommand(command, NoSuchProductMessage(given, match, !stored.empty()), RefusedValueExit);
  return *match.product;
}

}  // namespace stats
