/*
 * Registers the `backup` subcommand and carries it out. CLI11 fills a shared BackupSettings while
 * parsing; the callback then passes it to RunBackup, which turns it into BackupOptions and gives
 * the SQLite path to BackupSqlite. A PostgreSQL database ends the command with advice instead of a
 * copy. Failures leave through FailCommand, which throws, so the code after such a call can rely
 * on its check having passed.
 */
#include "BackupCommand.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "CommandLineErrors.h"
#include "DatabaseDisplay.h"
#include "DatabaseOption.h"
#include "DatabaseUri.h"
#include "FlagRange.h"
#include "SqliteBackup.h"

namespace stats {

namespace {

// The method and page defaults are read from BackupOptions itself, so a default changed there is
// followed here. The method is kept as the word the flag takes and is turned back into the enum in
// RunBackup.
struct BackupSettings {
  std::string database = DefaultDatabase;
  std::string output;
  bool force = false;
  std::string method = BackupOptions{}.method == BackupMethod::VacuumInto ? "vacuum" : "steps";
  int pagesPerStep = BackupOptions{}.pagesPerStep;
  double pauseMs = 0;
};

// PostgreSQL keeps its own consistent snapshot for pg_dump while the server writes; the same
// lines are in the README.
std::string PostgresAdvice(const std::string& database) {
  const std::string shown = DatabaseForLog(database);
  return "a PostgreSQL database is backed up with PostgreSQL's own tools, while the server "
         "runs:\n  pg_dump --format=custom --file=reports.dump '" +
         shown +
         "'\nand restored into a new, empty database (then start the server on it):\n"
         "  pg_restore --no-owner --dbname='postgresql://USER@HOST/NEW_DATABASE' reports.dump";
}

void RunBackup(const BackupSettings& settings) {
  // Declared outside the try because it is used after it. The handler cannot fall through, since
  // FailCommand does not return, so uri holds a parsed value from here on.
  DatabaseUri uri{};
  try {
    uri = ParseDatabaseUri(settings.database);
  } catch (const std::invalid_argument& error) {
    FailCommand("backup", error.what());
  }
  if (uri.kind == DatabaseUri::Postgresql) FailCommand("backup", PostgresAdvice(settings.database));
  BackupOptions options;
  // Any word but "steps" selects VacuumInto; the IsMember check on --method leaves "vacuum" as the
  // only other one.
  options.method = settings.method == "steps" ? BackupMethod::Steps : BackupMethod::VacuumInto;
  options.pagesPerStep = settings.pagesPerStep;
  // The cast drops the fraction: a pause of 2.9 becomes 2 ms, and 0.5 becomes no pause.
  options.pause = std::chrono::milliseconds(static_cast<std::int64_t>(settings.pauseMs));
  options.overwrite = settings.force;
  // The steady clock keeps the reported duration right if the system time is set during a long
  // copy.
  const auto started = std::chrono::steady_clock::now();
  try {
    const BackupSummary summary = BackupSqlite(uri.target, settings.output, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr,
                 "uninstall-stats backup: %s written (%lld reports, schema version %d, %lld "
                 "bytes, integrity checked) in %.1f s\n",
                 settings.output.c_str(), static_cast<long long>(summary.reports),
                 summary.schemaVersion, static_cast<long long>(summary.bytes), seconds);
  } catch (const std::exception& error) {
    FailCommand("backup", error.what());
  }
}

}  // namespace

void AddBackupCommand(CLI::App& app) {
  // The options keep references into this object, and they are written to after this function has
  // returned. The callback's copy of the shared_ptr keeps it alive until then.
  auto settings = std::make_shared<BackupSettings>();
  CLI::App* command = app.add_subcommand(
      "backup",
      "Copy a SQLite database while the server runs and stores reports: the copy holds every "
      "report confirmed before it began, is checked (PRAGMA integrity_check) and synced before "
      "it takes the output's name, and a server started on it serves it. For PostgreSQL it "
      "names the pg_dump and pg_restore lines.");
  AddDatabaseOption(*command, settings->database);
  command->add_option("--output", settings->output, "The file to write the copy to")->required();
  command->add_flag("--force", settings->force, "Replace the output file when it is there");
  // For measuring which way of copying is kinder to the server's ingest; left out of --help.
  command->add_option("--method", settings->method)
      ->check(CLI::IsMember({"steps", "vacuum"}))
      ->group("");
  // The upper bound, 1 << 30 or 1073741824, still fits the int that receives it.
  command->add_option("--pages-per-step", settings->pagesPerStep)
      ->check(WholeNumberFrom(1, 1 << 30))
      ->group("");
  command->add_option("--pause-ms", settings->pauseMs)->check(NumberFrom(0, 10000))->group("");
  command->footer(
      "Exit codes: 0 when the copy is in place; 1 when it could not be made (the output is there "
      "without --force, the database cannot be read, or it is a PostgreSQL database).");
  // CLI11 runs this during the parse, once the subcommand's options are set, so an error thrown by
  // RunBackup comes out of the parse call.
  command->callback([settings] { RunBackup(*settings); });
}

}  // namespace stats
