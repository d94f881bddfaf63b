#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ServerProcess.h"

namespace stats {
namespace {

// What a maker reads about the command line, held against the real binary: the README's table
// of serve's flags and its list of exit codes, and each command's --help.

std::string ReadmeText() {
  std::ifstream in(UNINSTALL_README, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << UNINSTALL_README;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `uninstall-stats ARGUMENTS` (parse errors only: nothing it runs touches a database);
// returns its exit code and what it wrote to standard output and error.
std::pair<int, std::string> RunBinary(const std::string& arguments) {
  return testing::RunServerCommand(arguments, true);
}

// The flags named by the lines of `text` that match `line` (its first group), each "--name".
std::set<std::string> FlagsIn(const std::string& text, const std::regex& line) {
  std::set<std::string> flags;
  const std::regex flag("--[a-z][a-z-]*");
  std::istringstream lines(text);
  for (std::string row; std::getline(lines, row);) {
    std::smatch match;
    if (!std::regex_search(row, match, line)) continue;
    const std::string cell = match[1];
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), flag);
         it != std::sregex_iterator(); ++it)
      flags.insert(it->str());
  }
  return flags;
}

std::string Joined(const std::set<std::string>& flags) {
  std::string text;
  for (const std::string& flag : flags) text += flag + " ";
  return text;
}

TEST(CommandLineProcessTest, EveryFlagOfServeIsInTheReadmesTable) {
  const auto [exitCode, help] = RunBinary("serve --help");
  ASSERT_EQ(exitCode, 0) << help;
  std::set<std::string> helpFlags = FlagsIn(help, std::regex("^  (--[a-z-]+)"));
  ASSERT_GT(helpFlags.size(), 20u) << help;

  // The table runs from its header to the first line that is no row of it; a flag's cell is the
  // first, and may name two flags that share a row.
  const std::string readme = ReadmeText();
  const std::size_t header = readme.find("| flag of `serve` |");
  ASSERT_NE(header, std::string::npos) << "the README has no table of serve's flags";
  std::size_t end = readme.find("\n\n", header);
  if (end == std::string::npos) end = readme.size();
  const std::set<std::string> readmeFlags =
      FlagsIn(readme.substr(header, end - header), std::regex("^\\| ([^|]*) \\|"));

  std::set<std::string> missing, extra;
  for (const std::string& flag : helpFlags)
    if (!readmeFlags.count(flag)) missing.insert(flag);
  for (const std::string& flag : readmeFlags)
    if (!helpFlags.count(flag)) extra.insert(flag);
  EXPECT_EQ(Joined(missing), "") << "flags of serve --help missing from the README's table";
  EXPECT_EQ(Joined(extra), "") << "flags in the README's table that serve does not know";
}

TEST(CommandLineProcessTest, EachCommandLineErrorExitsWithACodeThatHelpAndTheReadmeList) {
  const struct {
    const char* command;  // the subcommand whose --help is read; "" for the program's own
    const char* arguments;
    int exitCode;
  } rows[] = {
      {"generate", "--seed many", 104},
      {"serve", "--threads 0", 105},
      {"serve", "--threads many", 105},
      {"export", "--since 2024-02-30", 105},
      {"export", "--format xml", 105},
      {"export", "--time-zone Mars/Olympus", 105},
      {"purge", "", 106},
      {"", "", 106},
      {"serve", "--no-such-flag", 109},
      {"token", "--output a b", 109},
      {"export", "--database", 114},
      {"serve", "--threads 1 --threads 2", 114},
  };
  const std::string readme = ReadmeText();
  const std::size_t list = readme.find("Exit codes of every subcommand");
  ASSERT_NE(list, std::string::npos) << "the README lists no exit codes of the command line";
  const std::string readmeCodes = readme.substr(list, readme.find("\n\n", list) - list);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.arguments);
    const auto [exitCode, output] = RunBinary(std::string(row.command) + " " + row.arguments);
    EXPECT_EQ(exitCode, row.exitCode) << output;
    const auto [helpCode, help] = RunBinary(std::string(row.command) + " --help");
    EXPECT_EQ(helpCode, 0);
    const std::string code = std::to_string(row.exitCode);
    EXPECT_NE(help.find("; " + code + " "), std::string::npos) << help;
    EXPECT_NE(readmeCodes.find("`" + code + "`"), std::string::npos) << readmeCodes;
  }
}

}  // namespace
}  // namespace stats
