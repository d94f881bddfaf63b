/*
 * Fills a database with generated reports: RunGenerate turns the flags into DemoSettings, then
 * moves reports from DemoReports to the store in batches until the generator has none left. One
 * vector is refilled for each batch, and only batches the store has taken are counted. The closing
 * summary goes to stderr.
 */
#include "GenerateCommand.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CommandLineErrors.h"
#include "DatabaseOption.h"
#include "DatabaseUri.h"
#include "DemoReports.h"
#include "FlagRange.h"
#include "ReportStore.h"
#include "TerminalProgress.h"
#include "UtcDay.h"

namespace stats {

namespace {

struct GenerateSettings {
  std::string database = DefaultDatabase;
  std::int64_t reports = 10000;
  int products = 3;
  int days = 90;
  std::string until;
  std::uint64_t seed = 1;
  std::size_t batch = 50000;
  int riseDays = 0;
  bool noVersionSplit = false;
};

void RunGenerate(const GenerateSettings& settings) {
  DemoSettings demo;
  demo.reports = settings.reports;
  demo.products = settings.products;
  demo.days = settings.days;
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // The dereference relies on the CheckDate check on --until, which has run before the callback.
  demo.lastDay = settings.until.empty() ? DayOfMs(now) : *ParseUtcDay(settings.until);
  // Matters when the last day is today: its reports stop at this moment. An earlier --until is
  // over already, so nothing of it is cut.
  demo.latestMs = now;
  demo.seed = settings.seed;
  demo.riseDays = settings.riseDays;
  demo.splitVersions = !settings.noVersionSplit;
  DemoReports source(demo);

  std::unique_ptr<ReportStore> store;
  try {
    store = OpenReportStore(settings.database);
  } catch (const std::exception& error) {
    FailCommand("generate", std::string("cannot open the database: ") + error.what());
  }
  const auto started = std::chrono::steady_clock::now();
  std::int64_t stored = 0;
  {
    // The block ends the bar's life before the summary below is printed.
    TerminalProgress progress("generating", settings.reports);
    std::vector<IngestReport> batch;
    // Takes the memory for a full batch at once, so the upper limit of --batch also bounds this.
    batch.reserve(settings.batch);
    // Next appends, so without the clear() below each round would store the earlier reports again.
    while (source.Next(batch, settings.batch)) {
      try {
        store->StoreBatch(batch);
      } catch (const std::exception& error) {
        // `stored` does not include the failing batch: it grows only after StoreBatch has
        // returned.
        FailCommand("generate",
                    "stored " + std::to_string(stored) + " reports, then: " + error.what());
      }
      stored += static_cast<std::int64_t>(batch.size());
      batch.clear();
      // Clears the low ten bits, so the bar moves in multiples of 1024: 50000 stored shows as
      // 49152. The exact total follows after the loop.
      progress.Update(stored & ~std::int64_t{1023});
    }
    progress.Update(stored);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Both ends of the period count, hence the + 1: 90 days ending on day 20000 begin on day 19911.
  // The rate is given as 0 when the clock shows no time passed.
  std::fprintf(stderr,
               "uninstall-stats generate: stored %lld reports of %d products over %d days "
               "(%s to %s) in %.1f s, %.0f reports/s\n",
               static_cast<long long>(stored), settings.products, settings.days,
               FormatUtcDay(demo.lastDay - demo.days + 1).c_str(),
               FormatUtcDay(demo.lastDay).c_str(), seconds,
               seconds > 0 ? static_cast<double>(stored) / seconds : 0.0);
}

}  // namespace

void AddGenerateCommand(CLI::App& app) {
  auto settings = std::make_shared<GenerateSettings>();
  CLI::App* command = app.add_subcommand(
      "generate",
      "Add believable demo reports to a database (for demos, tests and benchmarks): skewed "
      "reasons, the Windows versions as the program names them, a weekly rhythm, typed texts "
      "in windows-1252 and windows-1251, product codes that end in a version.");
  AddDatabaseOption(*command, settings->database);
  command->add_option("--reports", settings->reports, "How many reports")
      ->check(WholeNumberFrom(1, 1000000000))
      ->capture_default_str();
  // The limit follows the list of names; the "1 to 10" in the help text has to be kept in step by
  // hand.
  command->add_option("--products", settings->products, "Over how many products (1 to 10)")
      ->check(WholeNumberFrom(1, static_cast<std::int64_t>(DemoProductNames().size())))
      ->capture_default_str();
  command->add_option("--days", settings->days, "Over how many days, ending with --until")
      ->check(WholeNumberFrom(1, 36500))
      ->capture_default_str();
  command->add_option("--until", settings->until, "The last day (UTC); default: today")
      ->check(CLI::Validator(CheckDate, "DATE"));
  command->add_option("--seed", settings->seed, "The same seed gives the same reports")
      ->capture_default_str();
  command->add_option("--batch", settings->batch, "Reports per transaction")
      ->check(WholeNumberFrom(1, 1000000))
      ->capture_default_str();
  command
      ->add_option("--rise-days", settings->riseDays,
                   "Over the last N days the first product's Unstable share rises to about "
                   "twice its usual share (for demos of the cards and the findings); 0: none")
      ->check(WholeNumberFrom(0, 36500))
      ->capture_default_str();
  command->add_flag("--no-version-split", settings->noVersionSplit,
                    "Store each demo product code whole, its version included, as serve "
                    "--no-version-split does");
  command->callback([settings] { RunGenerate(*settings); });
}

}  // namespace stats
