#include "TokenCommand.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "CommandLineErrors.h"
#include "PrivateFile.h"
#include "SecureRandom.h"

namespace stats {

namespace {

struct TokenSettings {
  std::string output;
  bool force = false;
};

// 32 bytes: 256 bits from the kernel, 43 characters of URL-safe base64, so the token can stand in
// a header, a form and a shell word as it is.
constexpr std::size_t TokenBytes = 32;

void RunToken(const TokenSettings& settings) {
  try {
    WritePrivateFile(settings.output, RandomUrlSafeText(TokenBytes) + "\n", settings.force,
                     "--force");
  } catch (const std::runtime_error& error) {
    FailCommand("token", error.what());
  }
  std::fprintf(stderr,
               "uninstall-stats token: wrote a new token to %s (mode 0600); start the server "
               "with --dashboard-token-file %s\n",
               settings.output.c_str(), settings.output.c_str());
}

}  // namespace

void AddTokenCommand(CLI::App& app) {
  auto settings = std::make_shared<TokenSettings>();
  CLI::App* command = app.add_subcommand(
      "token",
      "Write a new random dashboard token (256 bits, URL-safe base64) to a file that only its "
      "owner may read, for serve --dashboard-token-file. The token is not printed.");
  command->add_option("--output", settings->output, "The file to write")->required();
  command->add_flag("--force", settings->force, "Replace the file if it exists");
  command->callback([settings] { RunToken(*settings); });
}

}  // namespace stats
