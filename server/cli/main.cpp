#include <CLI/CLI.hpp>

#include "ExportCommand.h"
#include "GenerateCommand.h"
#include "PurgeCommand.h"
#include "ServeCommand.h"

// uninstall-stats: one binary, one subcommand per task. Each command's callback does its work;
// a failing one says why on standard error and throws CLI::RuntimeError with its exit code.
int main(int argc, char** argv) {
  CLI::App app{"The statistics server of Uninstall.exe: receives, stores and shows the reports."};
  app.require_subcommand(1);
  stats::AddServeCommand(app);
  stats::AddExportCommand(app);
  stats::AddGenerateCommand(app);
  stats::AddPurgeCommand(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }
  return 0;
}
