#include "ExportCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "CommandLineErrors.h"
#include "DatabaseOption.h"
#include "DatabaseUri.h"
#include "ExportFormat.h"
#include "ExportStreams.h"
#include "ProductOption.h"
#include "ReportReader.h"
#include "TerminalProgress.h"
#include "TimeZone.h"
#include "TimeZoneFlag.h"
#include "UtcDay.h"

namespace stats {

namespace {

struct ExportSettings {
  std::string database = DefaultDatabase;
  std::string format = "csv";
  std::optional<std::string> product;
  std::string productVersion;
  std::string since;
  std::string until;
  std::string search;
  std::string output;
  std::string timeZone = "UTC";
};

// Closes the output file when the command ends, however it ends.
struct OutputFile {
  std::FILE* file = nullptr;
  bool owned = false;
  ~OutputFile() {
    if (owned && file) std::fclose(file);
  }
};

void Write(std::FILE* file, std::string& buffer, const std::string& name) {
  if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) {
    FailCommand("export", "cannot write " + name + ": " + std::strerror(errno));
  }
  buffer.clear();
}

void RunExport(const ExportSettings& settings) {
  ReportFilter filter;
  if (!settings.productVersion.empty()) filter.version = settings.productVersion;
  // The dates are days of the zone, as the page's since= and until= are; a day's reports are
  // those of its hours as the counts give them (LocalDays.h).
  if (!settings.since.empty()) filter.sinceDay = ParseUtcDay(settings.since);
  if (!settings.until.empty()) filter.untilDay = ParseUtcDay(settings.until);
  filter.zone = TimeZone::Open(settings.timeZone);
  const ExportFormat format =
      settings.format == "csv" ? ExportFormat::Csv : ExportFormat::JsonLines;

  std::unique_ptr<ReportReader> reader;
  try {
    reader = OpenReportReader(settings.database);
  } catch (const std::exception& error) {
    FailCommand("export", std::string("cannot open the database: ") + error.what());
  }
  // Before the output file is made: a product that names nothing leaves no empty export behind.
  if (settings.product) {
    try {
      filter.product = StoredProductCode("export", *reader, *settings.product);
    } catch (const CLI::RuntimeError&) {
      throw;
    } catch (const std::exception& error) {
      FailCommand("export", std::string("cannot read the products: ") + error.what());
    }
  }

  OutputFile output;
  const std::string name = settings.output.empty() ? "standard output" : settings.output;
  if (settings.output.empty()) {
    output.file = stdout;
  } else {
    output.file = std::fopen(settings.output.c_str(), "wb");
    if (!output.file)
      FailCommand("export", "cannot create " + settings.output + ": " + std::strerror(errno));
    output.owned = true;
  }

  try {
    // The bar belongs to a file export only: on standard output it would mix with the rows
    // whenever both go to the same terminal.
    std::optional<TerminalProgress> progress;
    if (output.owned) progress.emplace("exporting", reader->CountReports(filter, settings.search));
    // On a terminal not even TAB, CR and LF inside a cell are written raw: a typed text must not
    // be able to move the cursor over the lines before it.
    const ExportTarget target =
        isatty(fileno(output.file)) ? ExportTarget::Terminal : ExportTarget::File;
    // The same pieces as a download's chunks, each written as it is read.
    ReportsExportStream stream(reader->OpenReports(filter, settings.search), format, target,
                               filter.zone);
    std::string buffer;
    for (bool more = true; more;) {
      more = stream.Next(buffer);
      Write(output.file, buffer, name);
      if (progress) progress->Update(stream.Rows());
    }
  } catch (const CLI::RuntimeError&) {
    throw;
  } catch (const std::exception& error) {
    FailCommand("export", std::string("cannot read the reports: ") + error.what());
  }
  if (std::fflush(output.file) != 0)
    FailCommand("export", "cannot write " + name + ": " + std::strerror(errno));
  if (output.owned) {
    const int closed = std::fclose(output.file);
    output.file = nullptr;
    if (closed != 0) FailCommand("export", "cannot write " + name + ": " + std::strerror(errno));
  }
}

}  // namespace

void AddExportCommand(CLI::App& app) {
  auto settings = std::make_shared<ExportSettings>();
  CLI::App* command = app.add_subcommand(
      "export",
      "Write the stored reports (oldest day first) as RFC 4180 CSV with a header line, or as "
      "JSON lines, with the columns id, time, day, product, reason, reason_text, typed_text, os, "
      "version. "
      "Times are UTC; days (the day column, --since, --until) are those of --time-zone.");
  AddDatabaseOption(*command, settings->database);
  command->add_option("--format", settings->format, "csv or json (JSON lines)")
      ->check(CLI::IsMember({"csv", "json"}))
      ->capture_default_str();
  AddProductOption(*command, settings->product, "Only this product's reports");
  command->add_option("--product-version", settings->productVersion,
                      "Only the reports of this version (split off the product code)");
  command->add_option("--since", settings->since, "Only reports of this day or later")
      ->check(CLI::Validator(CheckDate, "DATE"));
  command->add_option("--until", settings->until, "Only reports of this day or earlier")
      ->check(CLI::Validator(CheckDate, "DATE"));
  command
      ->add_option("--time-zone", settings->timeZone,
                   "The time zone of the days (an IANA name such as Europe/Berlin), as the "
                   "page's tz=: a day runs from local midnight to the next")
      ->check(TimeZoneName())
      ->capture_default_str();
  command->add_option("--search", settings->search,
                      "Only reports whose typed text contains this, whatever the case and "
                      "accents (as the page's search)");
  command->add_option("--output", settings->output,
                      "Write to this file (with a progress bar on a terminal) instead of "
                      "standard output");
  command->callback([settings] { RunExport(*settings); });
}

}  // namespace stats
