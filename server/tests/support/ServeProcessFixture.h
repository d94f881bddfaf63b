#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"

namespace stats::testing {

// Starts `uninstall-stats serve` on a free port of 127.0.0.1 with `database` and the `extra`
// arguments (later ones win), waits for it to listen and sets `port` (0 when it did not start,
// which is a failure of the test).
std::unique_ptr<ServerProcess> StartServe(const std::string& database,
                                          const std::vector<std::string>& extra,
                                          std::uint16_t& port);

// A test of the whole process on a SQLite file of its own: each test gets a new folder
// (`dir_`, removed with what it holds afterwards) and the database in it; Start() serves it.
class ServeProcessFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The server on `database_` with the extra arguments; its port in `port_`.
  std::unique_ptr<ServerProcess> Start(const std::vector<std::string>& extra = {});

  // Reports stored, of those that match `where`.
  long long Reports(const std::string& where = "1 = 1") const;

  std::string dir_;
  std::string database_;
  std::uint16_t port_ = 0;
};

}  // namespace stats::testing
