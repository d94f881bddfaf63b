/*
 * Runs the real binary's export, purge and redecode as child processes against a SQLite and a
 * PostgreSQL database, and checks exit codes, messages, exported rows and the tables left behind.
 * Each test starts from four reports that SetUp stores directly through the report store; the
 * commands then work on the same database by its name. Most runs go through a shell whose output
 * lands in two fixed files of the test's folder, so a result has to be read before the next run
 * overwrites it. The terminal test starts the binary on a pseudo-terminal instead.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ReportStore.h"
#include "ServerProcess.h"
#include "StoreTestSupport.h"

namespace stats {
namespace {

using testing::MakeReport;
using testing::MsPerDay;

// Counted in days since 1970-01-01. Report times are built as day * MsPerDay plus milliseconds, so
// Day0 * MsPerDay + 5 is 2024-10-04T00:00:00.005Z; the SQL below compares its day columns with the
// same numbers.
constexpr std::int64_t Day0 = 20000;  // 2024-10-04

// A missing file reads as "", just like an empty one; a test that must tell them apart asks the
// file system.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every line has to be closed by `end`, the last one too: "a\nb\n" gives a and b, while "a\nb"
// gives a alone and fails the check, as the scan stopped at 2 of 3 bytes. Empty text gives no
// lines and passes, which an export of no rows relies on.
std::vector<std::string> Lines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line end";
  return lines;
}

// The real uninstall-stats export and purge against a real database of each backend.
class ExportAndPurgeProcessTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // The base class may skip the test for a backend; there is then no database to fill.
    if (IsSkipped()) return;
    auto store = OpenReportStore(database_, backend_->Options());
    // The second and fourth reports lie exactly on a UTC midnight and the others a few
    // milliseconds after one, so a day boundary that is off by one moves a row into the wrong day.
    std::vector<IngestReport> reports = {
        MakeReport("Alpha", "Unstable", "Windows XP", Day0 * MsPerDay + 5),
        MakeReport("Alpha", "Other: =1+2, \"quoted\"", "Windows 98", (Day0 + 1) * MsPerDay),
        MakeReport("Beta", "Too expensive", "Windows ME", (Day0 + 1) * MsPerDay + 7),
        MakeReport("Alpha", "Upgrade version", "Windows XP", (Day0 + 2) * MsPerDay),
    };
    // The text starts with an equals sign and holds a comma and quotes, so it exercises both the
    // CSV quoting and the handling of text that a spreadsheet would take for a formula.
    reports[1].typedText = "=1+2, \"quoted\"";
    store->StoreBatch(reports);
  }

  // Runs export with `arguments`, writing to a file; returns its contents.
  std::string Export(const std::string& arguments) {
    const auto output = folder_.Path() / "export.out";
    // The database name is quoted because it goes through a shell; `arguments` is not, so that it
    // can hold several flags.
    const std::string command = testing::ServerBinary() + " export --database '" + database_ +
                                "' " + arguments + " --output " + output.string() + " 2>" +
                                (folder_.Path() / "stderr").string();
    // std::system returns a wait status, not an exit code, but 0 means a normal exit with code 0
    // in both.
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command << "\n" << ReadFile(folder_.Path() / "stderr");
    return ReadFile(output);
  }

  // Runs `command` (export, purge) with `arguments`; returns its exit code and standard error.
  std::pair<int, std::string> Run(const std::string& command, const std::string& arguments) {
    // `arguments` is shell text, so a caller quotes a value with a space itself and writes '' for
    // an empty one. Standard output is thrown away; a test that needs the rows passes --output.
    const auto errors = folder_.Path() / "stderr";
    const std::string line = testing::ServerBinary() + " " + command + " --database '" + database_ +
                             "' " + arguments + " >/dev/null 2>" + errors.string();
    const int status = std::system(line.c_str());
    // WEXITSTATUS means something only for a process that exited by itself, so a death by signal
    // is reported here first.
    EXPECT_TRUE(WIFEXITED(status)) << line << ": status " << status;
    return {WEXITSTATUS(status), ReadFile(errors)};
  }

  testing::TemporaryFolder folder_;
};

TEST_P(ExportAndPurgeProcessTest, CsvHoldsEveryReportWithAHeaderLine) {
  // Five lines are the header and the four stored reports. The rows below are taken by position,
  // so the order of the export is checked as well.
  const auto lines = Lines(Export("--format csv"), "\r\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "id,time,day,product,reason,reason_text,typed_text,os,version");
  EXPECT_NE(
      lines[1].find(",2024-10-04T00:00:00.005Z,2024-10-04,Alpha,Unstable,Unstable,,Windows XP"),
      std::string::npos)
      << lines[1];
  // Both fields are quoted with their inner quotes doubled. Only the typed text gets a leading
  // apostrophe, as it begins with an equals sign; the reason text begins with "Other" and stays as
  // it is.
  EXPECT_NE(
      lines[2].find(
          ",Alpha,Other,\"Other: =1+2, \"\"quoted\"\"\",\"'=1+2, \"\"quoted\"\"\",Windows 98"),
      std::string::npos)
      << lines[2];
}

TEST_P(ExportAndPurgeProcessTest, FiltersNarrowTheRows) {
  // Both ends of a range include their whole day: --until 2024-10-05 takes one report of the 4th
  // and two of the 5th. The search ignores letter case. The cases with 0 rows still need exit code
  // 0, which Export checks: a known product without a match is no error.
  const struct {
    const char* arguments;
    std::size_t rows;
  } cases[] = {
      {"--product Alpha", 3},
      {"--since 2024-10-05", 3},
      {"--until 2024-10-05", 3},
      {"--product Alpha --since 2024-10-05 --until 2024-10-05", 1},
      {"--search QUOTED", 1},
      {"--search missing", 0},
      {"--product Beta --search quoted", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto lines = Lines(Export(std::string("--format json ") + c.arguments), "\n");
    EXPECT_EQ(lines.size(), c.rows);
    for (const std::string& line : lines) {
      const auto report = nlohmann::json::parse(line);
      // The key must be there in every row, even for a report in which nobody typed a text.
      EXPECT_TRUE(report.contains("typed_text"));
    }
  }
}

// --time-zone: --since, --until and the day column are days of the zone, as the page's tz= reads
// them; the time stays UTC. In Los Angeles (UTC-7 then) the reports of 2024-10-05 00:00 UTC are
// of the evening before, in Tokyo (UTC+9) of the morning after.
TEST_P(ExportAndPurgeProcessTest, DaysAreThoseOfTheTimeZone) {
  // In Los Angeles the first report, 2024-10-04 00:00:00.005 UTC, falls on the 3rd at 17:00, so
  // --until 2024-10-03 finds it. In Tokyo it is 09:00 on the 4th, and the days equal those of UTC
  // for all four reports.
  const struct {
    const char* arguments;
    std::vector<std::string> days;  // the day column, row by row
  } cases[] = {
      {"--since 2024-10-05 --until 2024-10-05", {"2024-10-05", "2024-10-05"}},
      {"--time-zone UTC --since 2024-10-05 --until 2024-10-05", {"2024-10-05", "2024-10-05"}},
      {"--time-zone America/Los_Angeles --since 2024-10-04 --until 2024-10-04",
       {"2024-10-04", "2024-10-04"}},
      {"--time-zone America/Los_Angeles --until 2024-10-03", {"2024-10-03"}},
      {"--time-zone America/Los_Angeles", {"2024-10-03", "2024-10-04", "2024-10-04", "2024-10-05"}},
      {"--time-zone Asia/Tokyo --since 2024-10-04 --until 2024-10-04", {"2024-10-04"}},
      {"--time-zone Asia/Tokyo --since 2024-10-05", {"2024-10-05", "2024-10-05", "2024-10-06"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::vector<std::string> days;
    for (const std::string& line :
         Lines(Export(std::string("--format json ") + c.arguments), "\n")) {
      days.push_back(nlohmann::json::parse(line).at("day"));
    }
    // Comparing the whole vectors checks the order of the rows along with their days.
    EXPECT_EQ(days, c.days);
  }
  // The CSV's day column likewise; its time stays the UTC instant.
  const auto lines =
      Lines(Export("--format csv --time-zone America/Los_Angeles --until 2024-10-03"), "\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(",2024-10-04T00:00:00.005Z,2024-10-03,Alpha,"), std::string::npos)
      << lines[1];
}

TEST_P(ExportAndPurgeProcessTest, JsonLinesKeepTheTypedText) {
  const auto lines =
      Lines(Export("--format json --product Alpha --since 2024-10-05 --until 2024-10-05"), "\n");
  ASSERT_EQ(lines.size(), 1u);
  const auto report = nlohmann::json::parse(lines[0]);
  // JSON carries the text as it was typed, without the apostrophe that the CSV puts before it.
  EXPECT_EQ(report.at("typed_text"), "=1+2, \"quoted\"");
  EXPECT_EQ(report.at("reason"), "Other");
  EXPECT_EQ(report.at("time"), "2024-10-05T00:00:00.000Z");
}

TEST_P(ExportAndPurgeProcessTest, ABadDateOrDatabaseFailsWithAMessage) {
  const std::string noDate = testing::ServerBinary() + " export --database '" + database_ +
                             "' --since 2024-02-30 >/dev/null 2>&1";
  // February has no 30th, so the date must be refused rather than moved into March.
  EXPECT_NE(std::system(noDate.c_str()), 0);
  const std::string noFile = testing::ServerBinary() + " export --database sqlite:" +
                             (folder_.Path() / "missing.db").string() + " >/dev/null 2>&1";
  // Nothing creates missing.db, and export must answer with code 1 instead of exporting an empty
  // database.
  EXPECT_EQ(WEXITSTATUS(std::system(noFile.c_str())), 1);
}

TEST_P(ExportAndPurgeProcessTest, PurgeDeletesOneProductUpToADayAndNothingElse) {
  // Returns the raw wait status, which is enough here because the callers only compare it with 0.
  const auto run = [this](const std::string& arguments) {
    const std::string command = testing::ServerBinary() + " purge --database '" + database_ + "' " +
                                arguments + " 2>/dev/null";
    return std::system(command.c_str());
  };
  // The day given is included: Alpha's reports of the 4th and 5th go, its report of the 6th stays,
  // and so does Beta's of the 5th.
  EXPECT_EQ(run("--product Alpha --until 2024-10-05"), 0);
  std::vector<std::string> left;
  for (const std::string& line : Lines(Export("--format json"), "\n")) {
    const auto report = nlohmann::json::parse(line);
    left.push_back(report.at("product").get<std::string>() + " " +
                   report.at("day").get<std::string>());
  }
  EXPECT_EQ(left, (std::vector<std::string>{"Beta 2024-10-05", "Alpha 2024-10-06"}));
  EXPECT_EQ(run("--product Alpha"), 0);
  const auto alpha = Run("export", "--product Alpha");
  // Export refuses a product without any report with 105, so this code proves that the purge
  // without a date took the rest of Alpha.
  EXPECT_EQ(alpha.first, 105) << "Alpha has reports left: " << alpha.second;
  EXPECT_EQ(Lines(Export("--format json"), "\n").size(), 1u);
  EXPECT_NE(run(""), 0) << "a purge without a product must be refused";
}

TEST_P(ExportAndPurgeProcessTest, AProductIsNamedAsTheProgramTakesItsCode) {
  {
    // The store is closed at the end of the block, before the child processes open the database.
    auto store = OpenReportStore(database_, backend_->Options());
    store->StoreBatch({MakeReport("Velmora Studio", "Unstable", "Windows XP", Day0 * MsPerDay),
                       MakeReport("Velmora Studio", "Unstable", "Windows 7", Day0 * MsPerDay)});
  }
  // An underscore is read as a space, so Velmora_Studio and the quoted name are the same product.
  // Letter case does count: ALPHA is refused, with Alpha as the nearest code. An empty `error` is
  // found in any text, so those rows make no claim about standard error.
  const struct {
    const char* product;
    int exitCode;
    std::size_t rows;
    const char* error;  // a part of standard error
  } rows[] = {
      {"Velmora_Studio", 0, 2, ""},
      {"'Velmora Studio'", 0, 2, ""},
      {"Alpha", 0, 3, ""},
      {"Velmora_Stduio", 105, 0,
       "export: no report of the product \"Velmora_Stduio\" (read as the program sends it: "
       "\"Velmora Stduio\"); the nearest stored code: \"Velmora Studio\""},
      {"velmora", 105, 0, "the nearest stored code: \"Velmora Studio\""},
      {"ALPHA", 105, 0, "the nearest stored code: \"Alpha\""},
      {"Gamma", 105, 0, "no report of the product \"Gamma\"; no stored code is near it"},
      {"''", 105, 0, "no report of the product \"\""},
  };
  const auto output = folder_.Path() / "export.out";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.product);
    // The file of the row before would otherwise still be there, and the check that a refused
    // export leaves none would fail.
    std::filesystem::remove(output);
    const auto [exitCode, errors] = Run("export", std::string("--format json --product ") +
                                                      row.product + " --output " + output.string());
    EXPECT_EQ(exitCode, row.exitCode) << errors;
    EXPECT_NE(errors.find(row.error), std::string::npos) << errors;
    if (row.exitCode == 0) {
      EXPECT_EQ(Lines(ReadFile(output), "\n").size(), row.rows);
    } else {
      EXPECT_FALSE(std::filesystem::exists(output)) << "a refused export leaves no file";
    }
  }

  // A purge of a code that names nothing deletes nothing and says so.
  const auto refused = Run("purge", "--product velmora_studio");
  EXPECT_EQ(refused.first, 105) << refused.second;
  EXPECT_NE(refused.second.find("purge: no report of the product \"velmora_studio\" (read as the "
                                "program sends it: \"velmora studio\"); the nearest stored code: "
                                "\"Velmora Studio\""),
            std::string::npos)
      << refused.second;
  // Six are the four reports of SetUp and the two added here: the refused purge has deleted
  // nothing.
  EXPECT_EQ(Lines(Export("--format json"), "\n").size(), 6u);
  const auto purged = Run("purge", "--product Velmora_Studio");
  EXPECT_EQ(purged.first, 0) << purged.second;
  EXPECT_NE(purged.second.find("deleted 2 reports of \"Velmora Studio\""), std::string::npos)
      << purged.second;
  EXPECT_EQ(Lines(Export("--format json"), "\n").size(), 4u);
  const auto gone = Run("purge", "--product Velmora_Studio");
  EXPECT_EQ(gone.first, 105) << "a product purged has no report left: " << gone.second;
}

TEST_P(ExportAndPurgeProcessTest, RedecodeReadsTheRawBytesAgainWithTheNewList) {
  // The same bytes make the Cyrillic text below when read as windows-1251 and the accented Latin
  // one when read as windows-1252.
  const std::string russian = "Other: \xcd\xe5 \xf0\xe0\xe1\xee\xf2\xe0\xe5\xf2";
  {
    auto store = OpenReportStore(database_, backend_->Options());
    // Stored by a server of windows-1252 alone: the Russian text reads as Latin-1.
    store->StoreBatch({MakeReport("Alpha", russian, "Windows XP", (Day0 + 3) * MsPerDay),
                       MakeReport("Beta", russian, "Windows XP", (Day0 + 3) * MsPerDay + 1),
                       MakeReport("Alpha", russian, "Windows XP", (Day0 + 1) * MsPerDay + 2)});
  }
  // Lists the reports that have a typed text as "product day text". The is_string check comes
  // first, since taking a string from a JSON null would throw.
  const auto typed = [this] {
    std::vector<std::string> texts;
    for (const std::string& line : Lines(Export("--format json"), "\n")) {
      const auto report = nlohmann::json::parse(line);
      if (report.at("typed_text").is_string() && report.at("reason").get<std::string>() != "")
        texts.push_back(report.at("product").get<std::string>() + " " +
                        report.at("day").get<std::string>() + " " +
                        report.at("typed_text").get<std::string>());
    }
    return texts;
  };
  const std::string latin =
      "\xc3\x8d\xc3\xa5 \xc3\xb0\xc3\xa0\xc3\xa1\xc3\xae\xc3\xb2"
      "\xc3\xa0\xc3\xa5\xc3\xb2";
  const std::string cyrillic = "Не работает";
  // The filters leave two reports with the Russian bytes out as controls: Beta's of the same day
  // by its product, and Alpha's of the 5th by its date. Both must keep the Latin reading.
  const std::string command = testing::ServerBinary() + " redecode --database '" + database_ +
                              "' --code-page windows-1252,windows-1251 --product Alpha --since "
                              "2024-10-06 2>" +
                              (folder_.Path() / "stderr").string();
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(folder_.Path() / "stderr");
  // Two Alpha reports date from the 6th or later: the plain one of the 6th, which reads the same
  // in both code pages, and the Russian one of the 7th, the one that changes.
  EXPECT_NE(ReadFile(folder_.Path() / "stderr").find("decoded 2 reports again, 1 of them"),
            std::string::npos)
      << ReadFile(folder_.Path() / "stderr");
  std::vector<std::string> texts = typed();
  // Sorted, so that the comparison rests on the texts alone and not on the order of the export.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Alpha 2024-10-05 =1+2, \"quoted\"", "Alpha 2024-10-05 " + latin,
                       "Alpha 2024-10-07 " + cyrillic, "Beta 2024-10-07 " + latin}));
  // The typed texts moved to the new text's key: one row of the new text, none of the old.
  EXPECT_EQ(backend_->Query("SELECT count(*) FROM typed_text_rows WHERE product = 'Alpha' AND "
                            "day = " +
                            std::to_string(Day0 + 3)),
            (std::vector<testing::Row>{{"1"}}));
  EXPECT_EQ(backend_->Query("SELECT text FROM typed_text_rows WHERE product = 'Alpha' AND "
                            "day = " +
                            std::to_string(Day0 + 3)),
            (std::vector<testing::Row>{{cyrillic}}));
  // Counted again, every text has its search key, so the search finds the new text.
  EXPECT_EQ(backend_->Query("SELECT count(*) FROM typed_texts WHERE search_key IS NULL OR "
                            "search_key = ''"),
            (std::vector<testing::Row>{{"0"}}));
  EXPECT_EQ(backend_->Query("SELECT count(*) FROM typed_texts WHERE product = 'Alpha' AND day = " +
                            std::to_string(Day0 + 3) + " AND search_key = 'не работает'"),
            (std::vector<testing::Row>{{"1"}}));
  // The texts added up over the Windows versions follow, search keys and all.
  const std::string key = backend_->Hex("text_key");
  // typed_text_days must equal what summing typed_texts by product, day and text gives; a redecode
  // that moved a count in one table alone would make the two differ. min() merely picks the search
  // key of a group, as a grouped query needs an aggregate there.
  EXPECT_EQ(backend_->Query("SELECT product, day, " + key +
                            ", count, search_key FROM typed_text_days ORDER BY 1, 2, 3"),
            backend_->Query("SELECT product, day, " + key +
                            ", sum(count), min(search_key) FROM typed_texts "
                            "GROUP BY product, day, text_key ORDER BY 1, 2, 3"));
  EXPECT_EQ(backend_->Query("SELECT count(*) FROM typed_text_days WHERE product = 'Alpha' AND "
                            "day = " +
                            std::to_string(Day0 + 3) + " AND search_key = 'не работает'"),
            (std::vector<testing::Row>{{"1"}}));
  // The join drops reports without a code page, so three rows remain of the seven reports, those
  // with the Russian bytes. One has moved to windows-1251; the two controls still name
  // windows-1252.
  EXPECT_EQ(backend_->Query("SELECT p.name FROM reports AS r JOIN code_pages AS p "
                            "ON p.id = r.code_page ORDER BY p.name"),
            (std::vector<testing::Row>{{"windows-1251"}, {"windows-1252"}, {"windows-1252"}}));
  const std::string unknown = testing::ServerBinary() + " redecode --database '" + database_ +
                              "' --code-page klingon 2>/dev/null";
  // An unknown code page ends with 1, while a product without reports ends with 105 as it does for
  // export and purge.
  EXPECT_EQ(WEXITSTATUS(std::system(unknown.c_str())), 1);
  const auto misspelt = Run("redecode", "--product Alpah");
  EXPECT_EQ(misspelt.first, 105) << misspelt.second;
  EXPECT_NE(misspelt.second.find("the nearest stored code: \"Alpha\""), std::string::npos)
      << misspelt.second;
}

// What export writes to a terminal (a pseudo-terminal here, as a maker's shell would be): the
// texts a sender typed are all there, but no byte of them is a control character. The terminal
// itself turns each LF into CR LF, so a CR is allowed at a line's end only.
std::string TerminalOutput(const std::vector<std::string>& arguments) {
  const std::string binary = testing::ServerBinary();
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    // The pointers lead into `binary` and `arguments`, which live until execv replaces the
    // process. execv needs the closing null pointer to find the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached only if execv failed. _exit leaves at once, so the child neither runs the test
    // program's exit handlers nor flushes its copied buffers; the parent sees 127 and fails the
    // test.
    _exit(127);
  }
  EXPECT_GT(child, 0) << "forkpty failed";
  if (child <= 0) return "";
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is tested before poll is called, because a negative timeout would make
    // poll wait without limit.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      ADD_FAILURE() << "export wrote nothing more for 20 s";
      // Without the kill, the waitpid below could wait forever for a child that hangs.
      kill(child, SIGKILL);
      break;
    }
    char bytes[4096];
    const ssize_t n = read(master, bytes, sizeof bytes);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    output.append(bytes, static_cast<std::size_t>(n));
  }
  int status = 0;
  // Waiting comes after the reading: a child whose output fills the terminal's buffer blocks until
  // somebody reads, and would never end if the parent waited first.
  waitpid(child, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return output;
}

TEST_P(ExportAndPurgeProcessTest, ATerminalGetsNoControlCharacterFromATypedText) {
  // The text mixes escape sequences, BEL, CR, tab, DEL and the two-byte form of U+009B. The
  // literal is split before "1m" because a hex escape takes in every hex digit that follows, so
  // the 1 would become part of it.
  const std::string typed =
      "\x1b]0;retitled\x07\x1b[2J\x1b[31mred\rback\ttab\x7f \xc2\x9b"
      "1m";
  auto store = OpenReportStore(database_, backend_->Options());
  IngestReport report = MakeReport("Gamma", "Other: x", "Windows XP", (Day0 + 3) * MsPerDay);
  // Both fields get the text, as the export has a column for each and either could carry a control
  // character to the terminal.
  report.reasonText = "Other: " + typed;
  report.typedText = typed;
  store->StoreBatch({report});
  for (const char* format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    const std::string output = TerminalOutput(
        {"export", "--database", database_, "--format", format, "--product", "Gamma"});
    // The visible words must have arrived; otherwise an output with nothing in it would pass the
    // check for control characters.
    EXPECT_NE(output.find("retitled"), std::string::npos) << output;
    EXPECT_NE(output.find("red"), std::string::npos);
    std::string raw;
    for (std::size_t i = 0; i < output.size(); ++i) {
      // Unsigned, because a plain char may be negative from 0x80 up and would then count as below
      // 0x20. In a row's CR CR LF, the first CR is allowed for the CR LF after it and the second
      // for the LF; the CR typed before "back" has neither behind it and is reported.
      const auto byte = static_cast<unsigned char>(output[i]);
      // CSV ends its rows in CR LF, which the terminal makes CR CR LF.
      const bool lineEnd =
          byte == '\n' || (byte == '\r' && (output.compare(i + 1, 1, "\n") == 0 ||
                                            output.compare(i + 1, 2, "\r\n") == 0));
      // In UTF-8, 0xc2 followed by 0x80 to 0x9f is a control character from U+0080 to U+009F; from
      // 0xa0 on the pair is an ordinary character and passes.
      if ((byte < 0x20 && !lineEnd) || byte == 0x7f ||
          (byte == 0xc2 && i + 1 < output.size() &&
           static_cast<unsigned char>(output[i + 1]) < 0xa0)) {
        // Notes the byte's value and position, such as "27 at 40; ", so a failure shows what came
        // through and where.
        raw += std::to_string(byte) + " at " + std::to_string(i) + "; ";
      }
    }
    EXPECT_EQ(raw, "") << output;
  }
}

// Runs every test of the suite once for each backend. The backend's name becomes the end of the
// test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, ExportAndPurgeProcessTest,
                         ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

}  // namespace
}  // namespace stats
