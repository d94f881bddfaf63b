#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IngestReport.h"
#include "Migrations.h"
#include "ReportStore.h"

namespace stats::testing {

using Row = std::vector<std::optional<std::string>>;

// While alive, the database takes no writes; afterwards it does again.
class Outage {
 public:
  virtual ~Outage() = default;
};

// One database backend of the shared store tests: makes a fresh database for each test and reads
// and changes it beside the store, through a connection of its own.
class TestBackend {
 public:
  virtual ~TestBackend() = default;
  // A new, empty database for the test named `name`; the string for OpenReportStore.
  virtual std::string CreateDatabase(const std::string& name) = 0;
  // Every row of a query, each value as text (NULL as nullopt).
  virtual std::vector<Row> Query(const std::string& sql) = 0;
  virtual void Execute(const std::string& sql) = 0;
  // The SQL expression of a blob column as lower-case hex.
  virtual std::string Hex(const std::string& column) const = 0;
  // A trigger that makes every insert of a report for `product` fail (and its removal).
  virtual void RefuseProduct(const std::string& product) = 0;
  virtual void AcceptAllProducts() = 0;
  virtual std::unique_ptr<Outage> StartOutage() = 0;
  // This backend's migrations, as the store applies them.
  virtual const std::vector<Migration>& Migrations() const = 0;
  // Options for OpenReportStore that make a SQLite store give up on a lock soon.
  virtual StoreOptions Options() const = 0;
};

// "sqlite" (a file in a temporary folder) or "postgresql" (the cluster that
// STATS_TEST_POSTGRESQL names; nullptr when that is not set).
std::unique_ptr<TestBackend> MakeBackend(const std::string& kind);

// A test run on each backend (its parameter, for MakeBackend): SetUp gives it a fresh database
// named after the test, or skips it where that backend is not set up. A fixture that adds to
// SetUp calls this one first and stops when it skipped (IsSkipped()).
class BackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override;

  std::unique_ptr<TestBackend> backend_;
  std::string database_;
};

// A folder removed with what it holds at the end of the scope.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A report as the front end would build it (product and OS as ASCII, reason from its text).
IngestReport MakeReport(const std::string& product, const std::string& reasonText,
                        const std::string& os, std::int64_t receivedAtMs);

// `report` as the ingest makes it when its product code ended in " " and `version`.
IngestReport WithVersion(IngestReport report, const std::string& version);

// SQL that takes a database of this program back to what the step before the versions
// (0008_versions) left, with the data it holds, for the tests of the steps from there: what the
// later steps made goes first (0012's counts without an answer, 0011's pushes, 0010's typed texts
// by day, 0009's hourly counts), then the versions, their table, trigger and views, and the keys
// are what they were (on SQLite the keys of daily_counts and typed_texts keep the column, since a
// key cannot change in place; the step copies both tables anew all the same). `kind` as for
// MakeBackend.
std::string SchemaBeforeVersions(const std::string& kind);

constexpr std::int64_t MsPerDay = 86400000;

}  // namespace stats::testing
