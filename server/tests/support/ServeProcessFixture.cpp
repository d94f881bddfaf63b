/*
 * Runs the server as a process on a SQLite file in a temporary folder made for each test. SetUp()
 * must have set database_ before Start() passes it to the process, and Reports() counts rows in
 * that same database by SQL.
 */
#include "ServeProcessFixture.h"

#include <stdlib.h>

#include <filesystem>

#include "StoredData.h"

namespace stats::testing {

std::unique_ptr<ServerProcess> StartServe(const std::string& database,
                                          const std::vector<std::string>& extra,
                                          std::uint16_t& port) {
  // Port 0 lets the system pick a free port; the real one is read back from the log.
  std::vector<std::string> args{"serve", "--listen", "127.0.0.1:0", "--database", database};
  args.insert(args.end(), extra.begin(), extra.end());
  auto server = std::make_unique<ServerProcess>(args);
  const auto bound = server->WaitForPort();
  EXPECT_TRUE(bound) << "the server did not start:\n" << server->Log();
  port = bound.value_or(0);
  return server;
}

void ServeProcessFixture::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "serve-test-XXXXXX").string();
  // mkdtemp writes the final name into `pattern`. On failure dir_ stays empty and TearDown()
  // removes nothing.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  database_ = "sqlite:" + dir_ + "/reports.db";
}

void ServeProcessFixture::TearDown() {
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

std::unique_ptr<ServerProcess> ServeProcessFixture::Start(const std::vector<std::string>& extra) {
  return StartServe(database_, extra, port_);
}

long long ServeProcessFixture::Reports(const std::string& where) const {
  return QueryNumber(database_, "SELECT count(*) FROM reports WHERE " + where);
}

}  // namespace stats::testing
