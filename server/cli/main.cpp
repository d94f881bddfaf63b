#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>

#include "BackupCommand.h"
#include "CommandLineErrors.h"
#include "DigestCommand.h"
#include "EventLog.h"
#include "ExportCommand.h"
#include "GenerateCommand.h"
#include "MigrateCommand.h"
#include "Migrations.h"
#include "PurgeCommand.h"
#include "RedecodeCommand.h"
#include "ServeCommand.h"
#include "ShareCommand.h"
#include "TokenCommand.h"

namespace {

// The program's version (the CMake project's) and the newest schema it can migrate a database
// to: a binary refuses no older database, and an operator compares this with a newer one's.
std::string VersionText() {
  int schema = 0;
  for (const auto* migrations : {&stats::SqliteMigrations(), &stats::PostgresqlMigrations()}) {
    for (const stats::Migration& migration : *migrations)
      schema = std::max(schema, migration.version);
  }
  return std::string("uninstall-stats ") + UNINSTALL_STATS_VERSION + " (schema version " +
         std::to_string(schema) + ")";
}

}  // namespace

// uninstall-stats: one binary, one subcommand per task. Each command's callback does its work;
// a failing one says why on standard error and throws CLI::RuntimeError with its exit code.
int main(int argc, char** argv) {
  CLI::App app{"The statistics server of Uninstall.exe: receives, stores and shows the reports."};
  app.require_subcommand(1);
  app.set_version_flag("--version", VersionText(), "Print the version and the schema version");
  stats::AddServeCommand(app);
  stats::AddBackupCommand(app);
  stats::AddExportCommand(app);
  stats::AddGenerateCommand(app);
  stats::AddMigrateCommand(app);
  stats::AddPurgeCommand(app);
  stats::AddRedecodeCommand(app);
  stats::AddTokenCommand(app);
  stats::AddShareCommand(app);
  stats::AddDigestCommand(app);
  // Every --help ends with the exit codes, after what the command's own footer says.
  app.footer(stats::ExitCodesHelp());
  for (CLI::App* command : app.get_subcommands({})) {
    const std::string own = command->get_footer();
    command->footer(own.empty() ? stats::ExitCodesHelp() : own + "\n\n" + stats::ExitCodesHelp());
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // serve's standard error is its event log (under systemd, the journal), so a command line it
    // cannot take is an error of that log like any other; help and version stay plain text.
    const CLI::App* serve = app.get_subcommand("serve");
    if (error.get_exit_code() != 0 && serve->parsed()) {
      stats::LogEvent(stats::LogPriority::Error,
                      std::string("uninstall-stats serve: ") + error.what() +
                          " (uninstall-stats serve --help lists the flags)");
      return error.get_exit_code();
    }
    return app.exit(error);
  }
  return 0;
}
