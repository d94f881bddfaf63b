/*
 * Lets the same store tests run on SQLite and on PostgreSQL, and builds the reports they store.
 * BackendTest::SetUp() gets a backend from MakeBackend() for the test's parameter and has it
 * create a database named after the test. The backend has to create that database before its other
 * calls, since Query(), Execute() and StartOutage() work on the path or name remembered there. An
 * Outage makes the database unusable for the store for as long as the object lives. MakeReport()
 * and SchemaBeforeVersions() supply the data and the older schema.
 */
#include "StoreTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "IngestQuery.h"
#include "PgConnection.h"
#include "SqliteDatabase.h"

namespace stats::testing {
namespace {

// Letters and digits of `name` in lower case, anything else as '_': a file and database name.
std::string SafeName(const std::string& name) {
  // For example "Keeps/0" becomes "keeps_0". Different names can fall together, such as "a-b" and
  // "a_b".
  std::string safe;
  for (const char c : name) {
    // std::isalnum and std::tolower are undefined for negative values other than EOF, which a
    // plain char can hold.
    const auto byte = static_cast<unsigned char>(c);
    safe += std::isalnum(byte) ? static_cast<char>(std::tolower(byte)) : '_';
  }
  return safe;
}

class SqliteOutage : public Outage {
 public:
  // BEGIN IMMEDIATE takes the write lock at once rather than at the first write, so writes from
  // other connections find the database locked until the destructor rolls back. Nothing is written
  // in between.
  explicit SqliteOutage(const std::string& path) : db_(path) { db_.Exec("BEGIN IMMEDIATE"); }
  ~SqliteOutage() override { db_.Exec("ROLLBACK"); }

 private:
  SqliteDatabase db_;
};

class SqliteBackend : public TestBackend {
 public:
  std::string CreateDatabase(const std::string& name) override {
    // folder_ is a member, so the file is removed together with the backend.
    path_ = (folder_.Path() / (SafeName(name) + ".db")).string();
    return "sqlite:" + path_;
  }

  std::vector<Row> Query(const std::string& sql) override {
    // A connection of its own for each call sees only what the store has committed, and holds no
    // lock once the call returns.
    SqliteDatabase db(path_);
    SqliteStatement statement(db, sql.c_str());
    std::vector<Row> rows;
    while (statement.Step()) {
      Row row;
      for (int column = 0; column < statement.ColumnCount(); ++column) {
        // NULL becomes nullopt so that a test can tell it from an empty text.
        if (statement.ColumnIsNull(column)) {
          row.emplace_back(std::nullopt);
        } else {
          row.emplace_back(std::string(statement.ColumnText(column)));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  void Execute(const std::string& sql) override {
    SqliteDatabase db(path_);
    db.Exec(sql.c_str());
  }

  // SQLite's hex() gives upper-case digits and PostgreSQL's encode() lower-case ones; lower()
  // makes the two backends agree, so one expected value serves both.
  std::string Hex(const std::string& column) const override { return "lower(hex(" + column + "))"; }

  void RefuseProduct(const std::string& product) override {
    // The product is put into the SQL as it stands, so it must not contain a single quote.
    // RAISE(ABORT) fails the whole INSERT statement and undoes its changes, but leaves an open
    // transaction open.
    Execute("CREATE TRIGGER refuse BEFORE INSERT ON reports WHEN NEW.product = '" + product +
            "' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  }
  void AcceptAllProducts() override { Execute("DROP TRIGGER refuse"); }

  std::unique_ptr<Outage> StartOutage() override { return std::make_unique<SqliteOutage>(path_); }

  const std::vector<Migration>& Migrations() const override { return SqliteMigrations(); }

  StoreOptions Options() const override {
    StoreOptions options;
    // With a short busy timeout an attempt that meets the lock of SqliteOutage fails soon instead
    // of slowing the test.
    options.sqliteBusyTimeout = std::chrono::milliseconds(20);
    return options;
  }

 private:
  TemporaryFolder folder_;
  std::string path_;
};

std::vector<Row> PgRows(const PgResult& result) {
  std::vector<Row> rows;
  const int columns = PQnfields(result.Handle());
  for (int r = 0; r < result.Rows(); ++r) {
    Row row;
    for (int c = 0; c < columns; ++c) {
      if (result.IsNull(r, c)) {
        row.emplace_back(std::nullopt);
      } else {
        // The text is copied, so the rows stay valid after `result` is gone.
        row.emplace_back(std::string(result.Value(r, c)));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Shuts the test's database to new connections and ends the open ones, as a restarting server
// does; the store's next attempts then fail until the outage ends.
class PostgresOutage : public Outage {
 public:
  PostgresOutage(const std::string& adminUri, std::string database)
      : admin_(adminUri), database_(std::move(database)) {
    // New connections are shut out before the open ones are ended; the other way round a client
    // could reconnect in between. admin_ survives this only because it is connected to a different
    // database, and it stays open so that the destructor can undo the change.
    admin_.Exec("ALTER DATABASE " + database_ + " ALLOW_CONNECTIONS false");
    admin_.Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                database_ + "'");
  }
  ~PostgresOutage() override {
    // Sessions that were ended stay ended; a client has to open a new connection after this.
    admin_.Exec("ALTER DATABASE " + database_ + " ALLOW_CONNECTIONS true");
  }

 private:
  PgConnection admin_;
  std::string database_;
};

class PostgresBackend : public TestBackend {
 public:
  explicit PostgresBackend(std::string adminUri) : adminUri_(std::move(adminUri)) {}

  std::string CreateDatabase(const std::string& name) override {
    // The name is used without quotes in the statements, where PostgreSQL folds it to lower case,
    // and as a quoted string against datname in PostgresOutage. SafeName() gives lower case from
    // the start, so both mean the same database.
    database_ = "test_" + SafeName(name);
    PgConnection admin(adminUri_);
    // The backend does not drop its database when it is destroyed, so one from an earlier run may
    // still exist; FORCE ends sessions still connected to it. Each command has its own Exec
    // because CREATE DATABASE cannot run inside a transaction block, which several statements in
    // one string would form.
    admin.Exec("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    admin.Exec("CREATE DATABASE " + database_);
    const std::size_t slash = adminUri_.rfind('/');
    // Replaces what follows the last slash: an address ending in "/postgres" then ends in
    // "/test_keeps_0". The admin address must therefore end in a database name, with no slash
    // after it.
    uri_ = adminUri_.substr(0, slash + 1) + database_;
    return uri_;
  }

  std::vector<Row> Query(const std::string& sql) override {
    PgConnection connection(uri_);
    return PgRows(connection.Exec(sql));
  }

  void Execute(const std::string& sql) override { PgConnection(uri_).Exec(sql); }

  std::string Hex(const std::string& column) const override {
    return "encode(" + column + ", 'hex')";
  }

  void RefuseProduct(const std::string& product) override {
    // RETURN NEW lets the other products through; a BEFORE row trigger that returned null would
    // skip the row without an error. The exception makes the INSERT fail, as the SQLite trigger
    // does.
    Execute(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.product = '" +
        product +
        "' THEN RAISE EXCEPTION 'refused by the test'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER refuse BEFORE INSERT ON reports FOR EACH ROW EXECUTE FUNCTION refuse()");
  }
  void AcceptAllProducts() override { Execute("DROP TRIGGER refuse ON reports"); }

  std::unique_ptr<Outage> StartOutage() override {
    // Takes the admin address, since a connection to the test's own database would be cut off by
    // the outage it starts.
    return std::make_unique<PostgresOutage>(adminUri_, database_);
  }

  const std::vector<Migration>& Migrations() const override { return PostgresqlMigrations(); }

  StoreOptions Options() const override { return {}; }

 private:
  std::string adminUri_;
  std::string database_;
  std::string uri_;
};

}  // namespace

// Any kind but "sqlite" is taken as PostgreSQL. The result is null when the variable with the
// server's address is unset or empty, and the caller has to check for that.
std::unique_ptr<TestBackend> MakeBackend(const std::string& kind) {
  if (kind == "sqlite") return std::make_unique<SqliteBackend>();
  const char* uri = std::getenv("STATS_TEST_POSTGRESQL");
  if (!uri || !*uri) return nullptr;
  return std::make_unique<PostgresBackend>(uri);
}

void BackendTest::SetUp() {
  backend_ = MakeBackend(GetParam());
  // GTEST_SKIP returns from SetUp(), so the null backend is not used below, and the test body does
  // not run.
  if (!backend_) GTEST_SKIP() << "STATS_TEST_POSTGRESQL is not set";
  database_ =
      backend_->CreateDatabase(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "store-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real folder name only after it
  // succeeds.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The overload with an error code does not throw on a file it cannot remove; an exception
  // leaving a destructor would end the test program.
  std::filesystem::remove_all(path_, ignored);
}

// Goes through ParseIngestQuery() instead of filling the fields by hand, so a test's report has
// what the parser derives from a query. Each byte other than a letter or digit is escaped, so "a
// b&c" travels as "a%20b%26c" and the "&" cannot split the value. Input the parser turns down
// throws, which shows a mistake in the test at once.
IngestReport MakeReport(const std::string& product, const std::string& reasonText,
                        const std::string& os, std::int64_t receivedAtMs) {
  const auto encode = [](const std::string& value) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (std::isalnum(byte)) {
        out += c;
      } else {
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
      }
    }
    return out;
  };
  static const TextDecoder decoder;
  IngestParse parse = ParseIngestQuery(
      "prj=" + encode(product) + "&reason=" + encode(reasonText) + "&os=" + encode(os), decoder);
  if (!parse.report) throw std::invalid_argument("bad test report: " + parse.error);
  // The query carries no time, so the caller's value is set here and a test can place reports on
  // chosen days.
  parse.report->receivedAtMs = receivedAtMs;
  return *parse.report;
}

IngestReport WithVersion(IngestReport report, const std::string& version) {
  // For product "App" and version "1.2" the raw product becomes "App 1.2", while `product` stays
  // "App". The fields are set directly, without the parser.
  report.productRaw = report.product + " " + version;
  report.version = version;
  return report;
}

// Returns SQL that takes a database back to schema 7. The order matters: typed_text_rows reads
// report_texts, so it is dropped first and created again last, and both views go before the column
// reports.version. The drops have no IF EXISTS, so the script needs a schema that has all these
// objects and fails when run twice. In the SQLite triggers a month is stored as the number of its
// first day: day 45 (15 February 1970) gives 45 - 15 + 1 = 31, which is 1 February.
std::string SchemaBeforeVersions(const std::string& kind) {
  if (kind == "sqlite") {
    // The rollups' insert and update triggers are back as schema 7 had them (0003), since 0015
    // dropped them and 0008 replaces them.
    return R"sql(
CREATE TRIGGER daily_counts_rollup_insert AFTER INSERT ON daily_counts
BEGIN
  INSERT INTO product_days (product, day, count) VALUES (NEW.product, NEW.day, NEW.count)
  ON CONFLICT (product, day) DO UPDATE SET count = count + excluded.count;
  INSERT INTO monthly_counts (product, month, reason, os, count)
  VALUES (NEW.product, NEW.day - CAST(strftime('%d', NEW.day * 86400, 'unixepoch') AS INTEGER) + 1,
          NEW.reason, NEW.os, NEW.count)
  ON CONFLICT (product, month, reason, os) DO UPDATE SET count = count + excluded.count;
END;
CREATE TRIGGER daily_counts_rollup_update AFTER UPDATE OF count ON daily_counts
BEGIN
  UPDATE product_days SET count = count + NEW.count - OLD.count
  WHERE product = NEW.product AND day = NEW.day;
  UPDATE monthly_counts SET count = count + NEW.count - OLD.count
  WHERE product = NEW.product
    AND month = NEW.day - CAST(strftime('%d', NEW.day * 86400, 'unixepoch') AS INTEGER) + 1
    AND reason = NEW.reason AND os = NEW.os;
END;
DROP TABLE day_hours;
DROP TABLE product_day_hours;
DROP TABLE share_links;
DROP TRIGGER no_answer_days_delete;
DROP TRIGGER no_answer_hours_delete;
DROP TABLE no_answer_days;
DROP TABLE no_answer_hours;
DROP TABLE sent_findings;
DROP TABLE sent_digests;
DROP TRIGGER typed_text_days_delete;
DROP TABLE typed_text_days;
DROP TABLE hourly_counts;
DROP TABLE hourly_totals;
DROP TABLE product_hours;
DROP TABLE hour_totals;
DROP VIEW typed_text_rows;
DROP VIEW report_texts;
DROP TRIGGER daily_counts_versions_delete;
DROP TABLE product_versions;
DROP TABLE version_days;
ALTER TABLE reports DROP COLUMN version;
CREATE VIEW report_texts AS
SELECT id, received_at, day, product, reason,
       coalesce(reason_text, CAST(reason_raw AS TEXT)) AS reason_text,
       CASE WHEN reason = 6 THEN substr(coalesce(reason_text, CAST(reason_raw AS TEXT)), 8) END
         AS typed_text,
       os,
       coalesce(product_raw, CAST(product AS BLOB)) AS product_raw,
       reason_raw,
       coalesce(os_raw, CAST(os AS BLOB)) AS os_raw
FROM reports;
CREATE VIEW typed_text_rows AS
SELECT t.product, t.day, t.os, r.typed_text AS text, t.count, t.last_id, t.search_key
FROM typed_texts AS t JOIN report_texts AS r ON r.id = t.last_id;
UPDATE schema_version SET version = 7;
)sql";
  }
  // PostgreSQL keeps trigger functions as separate objects, so they are dropped too, after the
  // triggers that use them or with CASCADE. Dropping a column also drops a primary key that
  // contains it, which is why daily_counts and typed_texts get their keys again without the
  // version.
  return R"sql(
DROP TABLE day_hours;
DROP TABLE product_day_hours;
DROP FUNCTION day_hours_delete() CASCADE;
DROP TABLE share_links;
DROP TRIGGER no_answer_days_delete ON daily_counts;
DROP FUNCTION no_answer_days_delete();
DROP TRIGGER no_answer_hours_delete ON hourly_counts;
DROP FUNCTION no_answer_hours_delete();
DROP TABLE no_answer_days;
DROP TABLE no_answer_hours;
DROP TABLE sent_findings;
DROP TABLE sent_digests;
DROP TRIGGER typed_text_days_follow ON typed_texts;
DROP FUNCTION typed_text_days_follow();
DROP TABLE typed_text_days;
DROP TABLE hourly_counts;
DROP TABLE hourly_totals;
DROP TABLE product_hours;
DROP TABLE hour_totals;
DROP FUNCTION hourly_counts_delete();
DROP VIEW typed_text_rows;
DROP VIEW report_texts;
DROP TRIGGER daily_counts_versions_delete ON daily_counts;
DROP FUNCTION daily_counts_versions_delete();
DROP TABLE product_versions;
DROP TABLE version_days;
ALTER TABLE reports DROP COLUMN version;
ALTER TABLE daily_counts DROP COLUMN version;
ALTER TABLE daily_counts ADD PRIMARY KEY (product, day, reason, os);
ALTER TABLE typed_texts DROP COLUMN version;
ALTER TABLE typed_texts ADD PRIMARY KEY (product, day, os, text_key);
CREATE VIEW report_texts AS
SELECT id, received_at, day, product, reason,
       coalesce(reason_text, convert_from(reason_raw, 'UTF8')) AS reason_text,
       CASE WHEN reason = 6 THEN substr(coalesce(reason_text, convert_from(reason_raw, 'UTF8')), 8) END
         AS typed_text,
       os,
       coalesce(product_raw, convert_to(product, 'UTF8')) AS product_raw,
       reason_raw,
       coalesce(os_raw, convert_to(os, 'UTF8')) AS os_raw
FROM reports;
CREATE VIEW typed_text_rows AS
SELECT t.product, t.day, t.os, r.typed_text AS text, t.count, t.last_id, t.search_key
FROM typed_texts AS t JOIN report_texts AS r ON r.id = t.last_id;
UPDATE schema_version SET version = 7;
)sql";
}

}  // namespace stats::testing
