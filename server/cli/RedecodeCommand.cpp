/*
 * Decodes the raw bytes of stored reports again and writes the new texts back, batch by batch. The
 * callback builds the decoder first, so a bad code page fails before the database is opened, then
 * narrows the filter by day and product. The loop walks the reports by id, each batch starting
 * after the last id of the one before.
 */
#include "RedecodeCommand.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandLineErrors.h"
#include "DatabaseOption.h"
#include "DatabaseUri.h"
#include "IngestQuery.h"
#include "ProductOption.h"
#include "ReportReader.h"
#include "ReportStore.h"
#include "TerminalProgress.h"
#include "TextDecoder.h"
#include "UtcDay.h"

namespace stats {

namespace {

// Reports a batch: each is one read and one transaction, so that a large database is never held
// in memory nor locked for long, and what is done stays done if the command is stopped.
constexpr std::size_t BatchSize = 1000;

// An unset product or an empty `since` puts no limit on the filter, so by default the whole
// database is decoded again.
struct RedecodeSettings {
  std::string database = DefaultDatabase;
  std::vector<std::string> codePages{TextDecoder::DefaultCodePage};
  std::optional<std::string> product;
  std::string since;
};

void RunRedecode(const RedecodeSettings& settings) {
  // Held in an optional so that only its construction sits in the try block, while the decoder
  // itself lives on for the loop below.
  std::optional<TextDecoder> decoder;
  try {
    decoder.emplace(settings.codePages);
  } catch (const std::invalid_argument& error) {
    FailCommand("redecode", std::string("unknown code page: ") + error.what());
  }
  RedecodeFilter filter;
  if (!settings.since.empty()) filter.sinceDay = *ParseUtcDay(settings.since);
  try {
    const std::unique_ptr<ReportStore> store = OpenReportStore(settings.database);
    if (settings.product)
      filter.product =
          StoredProductCode("redecode", *OpenReportReader(settings.database), *settings.product);
    // Used for the progress display only; the loop ends at an empty batch, not at this count.
    const std::int64_t total = store->CountReports(filter);
    TerminalProgress progress("decoding", total);
    std::int64_t done = 0, changed = 0, afterId = 0;
    while (true) {
      // Reading on from afterId needs the rows in ascending id order. With 2500 matching reports
      // the reads give 1000, 1000, 500 and then none, which ends the loop.
      const std::vector<StoredRawReport> rows = store->ReadRawReports(filter, afterId, BatchSize);
      if (rows.empty()) break;
      std::vector<RedecodedReport> decoded;
      decoded.reserve(rows.size());
      for (const StoredRawReport& row : rows) {
        // One code page is chosen from all three raw texts together, so a short reason is judged
        // with the help of the other two. Only the reason is then decoded in it and written.
        const ReportCodePage chosen =
            ChooseReportCodePage(*decoder, row.productRaw, row.reasonRaw, row.osRaw);
        decoded.push_back({row.id, decoder->ToUtf8In(chosen.index, row.reasonRaw), chosen.name});
        // Counts reports for which a code page was named, whether or not the stored text comes out
        // different.
        changed += !chosen.name.empty();
      }
      store->WriteRedecoded(decoded);
      afterId = rows.back().id;
      done += static_cast<std::int64_t>(rows.size());
      progress.Update(done);
    }
    std::fprintf(stderr,
                 "uninstall-stats redecode: decoded %lld reports again, %lld of them not plain "
                 "ASCII\n",
                 static_cast<long long>(done), static_cast<long long>(changed));
  } catch (const CLI::RuntimeError&) {
    // Keeps the exit code of a refused product, which the handler below would replace.
    throw;
  } catch (const std::exception& error) {
    FailCommand("redecode", error.what());
  }
}

}  // namespace

void AddRedecodeCommand(CLI::App& app) {
  auto settings = std::make_shared<RedecodeSettings>();
  CLI::App* command = app.add_subcommand(
      "redecode",
      "Decode the stored reports' raw bytes again with the code pages given (after the list of "
      "--code-page changed), and store their reason and typed texts and code pages anew. The "
      "product codes and Windows names keep their stored text.");
  AddDatabaseOption(*command, settings->database);
  command
      ->add_option("--code-page", settings->codePages,
                   "The Windows ANSI code pages the reports are written in, as serve takes them")
      ->delimiter(',')
      ->envname("UNINSTALL_STATS_CODE_PAGE")
      ->capture_default_str();
  AddProductOption(*command, settings->product, "Only this product's reports (default: all)");
  command
      ->add_option("--since", settings->since,
                   "Only the reports of this day (UTC) and after; default: all")
      ->check(CLI::Validator(CheckDate, "DATE"));
  command->callback([settings] { RunRedecode(*settings); });
}

}  // namespace stats
