/*
 * Reads the plan of pending schema steps, reports it, and applies the steps unless --check was
 * given. RunMigrate refuses a newer schema first, ends on an empty plan, then lists the steps, and
 * only after that calls MigrateDatabase. Messages name the database in the form DatabaseForLog
 * gives, while the calls that work on it get the setting as given.
 */
#include "MigrateCommand.h"

#include <cstdio>
#include <memory>
#include <string>

#include "CommandLineErrors.h"
#include "DatabaseDisplay.h"
#include "DatabaseOption.h"
#include "DatabaseUri.h"
#include "SchemaVersion.h"

namespace stats {

namespace {

struct MigrateSettings {
  std::string database = DefaultDatabase;
  bool check = false;
};

void RunMigrate(const MigrateSettings& settings) {
  const std::string shown = DatabaseForLog(settings.database);
  SchemaPlan plan;
  try {
    plan = ReadSchemaPlan(settings.database);
  } catch (const std::exception& error) {
    FailCommand("migrate", "cannot read the schema version of " + shown + ": " + error.what());
  }
  std::fprintf(stderr, "%s: schema version %d; this program's newest is %d\n", shown.c_str(),
               plan.current, plan.newest);
  // Has to come before the test for an empty plan, which would otherwise report a newer database
  // without pending steps as up to date. It holds for --check as well.
  if (plan.Newer()) {
    FailCommand("migrate", shown + " was written by a newer uninstall-stats (schema version " +
                               std::to_string(plan.current) + ", this program knows up to " +
                               std::to_string(plan.newest) +
                               "): use that one or a newer; the database was not changed");
  }
  if (plan.pending.empty()) {
    std::fprintf(stderr, "up to date: nothing to apply\n");
    return;
  }
  std::fprintf(stderr, "%s %zu step%s:\n", settings.check ? "would apply" : "applying",
               plan.pending.size(), plan.pending.size() == 1 ? "" : "s");
  for (const Migration& migration : plan.pending) std::fprintf(stderr, "  %s\n", migration.name);
  // Puts the list out before the steps start, even where stderr is buffered.
  std::fflush(stderr);
  if (settings.check) return;
  try {
    // Gets the database and not the plan, so the version reported is the one it returns rather
    // than plan.newest.
    const int version = MigrateDatabase(settings.database);
    std::fprintf(stderr, "done: schema version %d\n", version);
  } catch (const std::exception& error) {
    FailCommand("migrate", "cannot migrate " + shown + ": " + error.what());
  }
}

}  // namespace

void AddMigrateCommand(CLI::App& app) {
  auto settings = std::make_shared<MigrateSettings>();
  CLI::App* command = app.add_subcommand(
      "migrate",
      "Show the database's schema version and the steps this program would apply, and apply "
      "them in one transaction (serve does the same at start). A database of a newer schema "
      "than this program knows is refused and left as it was.");
  AddDatabaseOption(*command, settings->database);
  command->add_flag("--check", settings->check,
                    "Only show the version and the steps; change nothing");
  command->footer(
      "Exit codes: 0 when the database is up to date (with --check: when it can be brought up "
      "to date); 1 when it cannot be opened, a step fails (nothing of the migration is kept) or "
      "its schema is newer than this program's (it is left as it was).");
  command->callback([settings] { RunMigrate(*settings); });
}

}  // namespace stats
