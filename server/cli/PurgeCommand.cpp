/*
 * Deletes the reports of one product, on request only those up to a UTC day. The parse fills a
 * shared settings object, then the callback opens the store, resolves the product code against the
 * stored ones and deletes in a single store call. The count goes to stderr.
 */
#include "PurgeCommand.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "CommandLineErrors.h"
#include "DatabaseOption.h"
#include "DatabaseUri.h"
#include "ExportFormat.h"
#include "ProductOption.h"
#include "ReportReader.h"
#include "ReportStore.h"
#include "UtcDay.h"

namespace stats {

namespace {

struct PurgeSettings {
  std::string database = DefaultDatabase;
  std::string product;
  std::string until;
};

void RunPurge(const PurgeSettings& settings) {
  std::optional<std::int64_t> untilDay;
  // An empty text leaves the day unset, which purges the product's whole history.
  if (!settings.until.empty()) untilDay = ParseUtcDay(settings.until);
  try {
    const std::unique_ptr<ReportStore> store = OpenReportStore(settings.database);
    // The store has opened (and on SQLite made) the database, so the reader finds it.
    const std::string product =
        StoredProductCode("purge", *OpenReportReader(settings.database), settings.product);
    const std::int64_t deleted = store->PurgeProduct(product, untilDay);
    std::fprintf(stderr, "uninstall-stats purge: deleted %lld reports of \"%s\"%s\n",
                 static_cast<long long>(deleted), PrintableText(product, true).c_str(),
                 untilDay ? (" up to " + settings.until + " (UTC)").c_str() : "");
  } catch (const CLI::RuntimeError&) {
    // CLI::RuntimeError is a std::exception too, so it has to be caught first; otherwise a refused
    // product would be reported again below and lose its exit code.
    throw;
  } catch (const std::exception& error) {
    FailCommand("purge", error.what());
  }
}

}  // namespace

void AddPurgeCommand(CLI::App& app) {
  // Shared, because the options write into it during the parse and the callback reads it after
  // this function has returned.
  auto settings = std::make_shared<PurgeSettings>();
  CLI::App* command = app.add_subcommand(
      "purge",
      "Delete one product's reports, with their daily counts and typed texts, in one "
      "transaction. The summary page shows them no more.");
  AddDatabaseOption(*command, settings->database);
  AddProductOption(*command, settings->product, "The product whose reports go")->required();
  command
      ->add_option("--until", settings->until,
                   "Only the reports of this day (UTC) and before; default: all")
      ->check(CLI::Validator(CheckDate, "DATE"));
  command->callback([settings] { RunPurge(*settings); });
}

}  // namespace stats
