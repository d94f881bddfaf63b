/*
 * Runs the server as a process of its own and judges it from outside: by its replies on raw
 * sockets, the rows in its SQLite file, its log lines and its exit code. Tests either call Start
 * and talk to port_, or build a ServerProcess directly where the environment or a refused start is
 * what they check. Servers within one test share database_ and dir_, so rows gather across
 * restarts and ids follow the order of sending. Files that a server reads are written and closed
 * before it starts, and replies are awaited before rows are counted, because a confirmed report
 * must already be stored.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "RawClient.h"
#include "ReportLoad.h"
#include "ServeProcessFixture.h"
#include "ServerProcess.h"
#include "StoredData.h"
#include "StoredReportChecks.h"
#include "Waiting.h"

namespace stats {
namespace {

using testing::Exchange;
using testing::ExpectEveryConfirmedStoredOnce;
using testing::HealthStatus;
using testing::ProgramRequest;
using testing::QueryColumn;
using testing::QueryNumber;
using testing::RawConnection;
using testing::ReportLoad;
using testing::ServerProcess;

using ServeProcessTest = testing::ServeProcessFixture;

TEST_F(ServeProcessTest, TheProgramsRequestGetsTheConfirmingReplyByteForByteAndIsStored) {
  // This adds a second listener, and port 0 lets the system pick a free port. The real number is
  // therefore known only from the log, where it is looked up further down.
  auto server = Start({"--listen", "[::1]:0"});
  const std::string request =
      ProgramRequest("My Product", "Other: zu langsam \xe4\xf6\xfc", "Windows XP");
  auto response = Exchange("127.0.0.1", port_, request);
  ASSERT_TRUE(response) << server->Log();
  // Byte for byte but for the date: the status line, Date, the type, the length, the body.
  const std::string& raw = response->raw;
  const std::string start = "HTTP/1.1 200 OK\r\nDate: ";
  // The two constants leave out only the date's text: the start stops after "Date: " and the end
  // begins with " GMT". The length of 4 counts O, K, CR and LF.
  const std::string end = " GMT\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nOK\r\n";
  // This must be an ASSERT: on a reply shorter than the end text, raw.size() - end.size() would
  // wrap around and substr would throw.
  ASSERT_GT(raw.size(), start.size() + end.size()) << raw;
  EXPECT_EQ(raw.substr(0, start.size()), start) << raw;
  EXPECT_EQ(raw.substr(raw.size() - end.size()), end) << raw;
  // An HTTP date without its " GMT" has a fixed width, as in "Sun, 06 Nov 1994 08:49:37": 16
  // characters up to the year, a space and 8 for the time make 25.
  EXPECT_EQ(raw.size(), start.size() + end.size() + 25) << "a date of another length: " << raw;
  // The size check alone would not say which field crept in; this names the one in question, as
  // the reply must carry no Connection header at all.
  EXPECT_EQ(raw.find("Connection"), std::string::npos) << raw;
  EXPECT_EQ(Reports(), 1);
  // "Other: " becomes reason 6 and only the rest is kept as typed text. The single byte E4 comes
  // back as the UTF-8 pair C3 A4, so the text was decoded and not merely copied.
  EXPECT_EQ(
      QueryColumn(database_,
                  "SELECT product || '|' || reason || '|' || typed_text || '|' || "
                  "os FROM report_texts"),
      std::vector<std::string>{"My Product|6|zu langsam \xc3\xa4\xc3\xb6\xc3\xbc|Windows XP"});
  // The raw column keeps the bytes as they were sent, with the "Other: " prefix (4F746865723A20)
  // and the undecoded E4F6FC at the end, whatever the decoding made of them.
  EXPECT_EQ(QueryColumn(database_, "SELECT hex(reason_raw) FROM reports"),
            std::vector<std::string>{"4F746865723A207A75206C616E6773616D20E4F6FC"});

  // The same over the IPv6 listener the log names second.
  const std::string log = server->Log();
  const std::size_t v6 = log.find("[::1]:");
  ASSERT_NE(v6, std::string::npos) << log;
  // "[::1]:" is 6 characters long, so v6 + 6 points at the first digit of the port, and atoi stops
  // at the first character that is no digit.
  const auto port6 = static_cast<std::uint16_t>(std::atoi(log.c_str() + v6 + 6));
  auto response6 = Exchange("::1", port6, ProgramRequest("My Product", "Unstable", "Windows 7"));
  ASSERT_TRUE(response6);
  EXPECT_EQ(response6->status, 200);
  EXPECT_EQ(response6->body, "OK\r\n");
  // "Unstable" is stored as reason 0. The first report has reason 6, so this counts the IPv6 one
  // alone.
  EXPECT_EQ(Reports("reason = 0"), 1);
}

TEST_F(ServeProcessTest, WithSeveralCodePagesEachTextIsDecodedInTheOneThatFitsIt) {
  // The flag is given once with a comma list and once more with a single name. Both forms must add
  // up to one list in the order given, which the log line at the end of the test shows.
  auto server = Start({"--code-page", "windows-1252,windows-1251", "--code-page", "CP932"});
  // The Cyrillic row is the telling one: its bytes are letters in windows-1252 too, where they
  // read "Íå ðàáîòàåò". Taking the first page that accepts the bytes would store that, so the
  // choice has to weigh how well the text fits.
  const struct {
    std::string typed;
    std::string utf8;
  } rows[] = {
      {"zu langsam \xe4\xf6\xfc", "zu langsam \xc3\xa4\xc3\xb6\xc3\xbc"},
      {"\xcd\xe5 \xf0\xe0\xe1\xee\xf2\xe0\xe5\xf2", "Не работает"},
      {"\x93\xae\x82\xa9\x82\xc8\x82\xa2", "動かない"},
  };
  // Each reply is awaited before the next report goes out, so the ids follow the order of the rows
  // and the ORDER BY id queries below can be compared with them directly.
  for (const auto& row : rows) {
    auto response =
        Exchange("127.0.0.1", port_, ProgramRequest("P", "Other: " + row.typed, "Windows XP"));
    ASSERT_TRUE(response) << server->Log();
    EXPECT_EQ(response->status, 200);
  }
  std::vector<std::string> expected;
  for (const auto& row : rows) expected.push_back(row.utf8);
  auto stored = QueryColumn(database_, "SELECT typed_text FROM report_texts ORDER BY id");
  EXPECT_EQ(stored, expected);
  // The page chosen is stored with each report, so this shows which page decoded a text even where
  // two pages would give the same characters.
  EXPECT_EQ(QueryColumn(database_,
                        "SELECT p.name FROM reports AS r JOIN code_pages AS p "
                        "ON p.id = r.code_page ORDER BY r.id"),
            (std::vector<std::string>{"windows-1252", "windows-1251", "CP932"}));
  EXPECT_EQ(server->CountLines("; code pages windows-1252, windows-1251, CP932; "), 1u)
      << server->Log();
}

TEST_F(ServeProcessTest, AVersionAtTheEndOfTheCodeIsKeptApartUnlessSplittingIsOff) {
  const std::string products = dir_ + "/products.txt";
  {
    // The inner block closes the stream, and so flushes it, before a server is started that reads
    // the file.
    std::ofstream file(products);
    file << "Velmora Studio\nVelmora_Studio\nWin32 Tool\n";
  }
  // The first code sets its version off with a space and the second with an underscore and a "v".
  // The third has digits inside a word of its name, which must not be taken for a version.
  const char* codes[] = {"Velmora Studio 2.4.1", "Velmora_Studio_v3", "Win32 Tool"};
  {
    // The products file names products without their versions.
    auto server = Start({"--products-file", products});
    // A 200 for "Velmora Studio 2.4.1" means that the list was asked about the name after the
    // split, since the file holds only "Velmora Studio".
    for (const char* code : codes) {
      auto response = Exchange("127.0.0.1", port_, ProgramRequest(code, "Unstable", "Windows XP"));
      ASSERT_TRUE(response) << server->Log();
      EXPECT_EQ(response->status, 200) << code;
    }
  }
  {
    // Each server lives in a block of its own, so its object is gone before the next one starts on
    // the same database.
    auto server = Start({"--no-version-split"});
    auto response = Exchange("127.0.0.1", port_,
                             ProgramRequest("Velmora Studio 2.4.1", "Unstable", "Windows XP"));
    ASSERT_TRUE(response) << server->Log();
    EXPECT_EQ(response->status, 200);
  }
  {
    // The setting comes from the environment here, so the process is built without Start and its
    // port is asked of the object itself instead of being read from port_.
    ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--database", database_},
                         {{"UNINSTALL_STATS_NO_VERSION_SPLIT", "true"}});
    const auto port = server.WaitForPort();
    ASSERT_TRUE(port) << server.Log();
    auto response =
        Exchange("127.0.0.1", *port, ProgramRequest("Velmora Studio 3", "Unstable", "Windows XP"));
    ASSERT_TRUE(response) << server.Log();
    EXPECT_EQ(response->status, 200);
  }
  // The first three rows come from the server that splits and the last two from the servers told
  // not to, by flag and by variable. "Velmora Studio 2.4.1" thus appears once as name and version,
  // and once whole with an empty version.
  EXPECT_EQ(QueryColumn(database_, "SELECT product || '|' || version FROM reports ORDER BY id"),
            (std::vector<std::string>{"Velmora Studio|2.4.1", "Velmora_Studio|v3", "Win32 Tool|",
                                      "Velmora Studio 2.4.1|", "Velmora Studio 3|"}));
  // The raw column holds the full code in both modes, so a split loses nothing:
  // "Velmora_Studio_v3" is still there next to its parts "Velmora_Studio" and "v3".
  EXPECT_EQ(
      QueryColumn(database_, "SELECT CAST(product_raw AS TEXT) FROM report_texts ORDER BY id"),
      (std::vector<std::string>{"Velmora Studio 2.4.1", "Velmora_Studio_v3", "Win32 Tool",
                                "Velmora Studio 2.4.1", "Velmora Studio 3"}));
}

TEST_F(ServeProcessTest, EveryBadInputGetsItsStatusAndNothingIsStored) {
  {
    std::ofstream products(dir_ + "/products.txt");
    products << "# the products this maker ships\nMy Product\n";
  }
  auto server = Start({"--products-file", dir_ + "/products.txt"});
  const std::string good = "prj=My+Product&reason=Unstable&os=Windows+XP";
  // The final blank line ends the head, so whatever is passed as extra must bring its own line
  // end. A body, where a row has one, is appended after the call.
  auto get = [](const std::string& target, const std::string& extra = "") {
    return "GET " + target + " HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n" + extra +
           "\r\n";
  };
  struct Row {
    const char* name;
    std::string request;
    int status;
    // A null pointer means that no header is checked for the row, not that none may be there.
    const char* headerLine;
  };
  // Except in the path, method and list rows, the status tells what was wrong with the request's
  // form. The two size rows are kept apart on purpose: 300 KiB inside the request line gives 414,
  // while 20 KiB in a header field gives 431. The last row is well formed and fails only on the
  // products file, with the same 404 as an unknown path.
  const Row rows[] = {
      {"another path", get("/stat/other.php?" + good), 404, nullptr},
      {"the path without its query", get("/stat/uninstall.php"), 400, nullptr},
      {"POST", "POST /stat/uninstall.php?" + good + " HTTP/1.1\r\nHost: x\r\n\r\n", 405,
       "Allow: GET, HEAD"},
      {"PUT", "PUT /stat/uninstall.php?" + good + " HTTP/1.1\r\nHost: x\r\n\r\n", 405, nullptr},
      {"a key missing", get("/stat/uninstall.php?prj=My+Product&reason=Unstable"), 400, nullptr},
      {"an extra key", get("/stat/uninstall.php?" + good + "&x=1"), 400, nullptr},
      {"a key twice", get("/stat/uninstall.php?" + good + "&os=Windows+7"), 400, nullptr},
      {"a pair without =", get("/stat/uninstall.php?prj&reason=Unstable&os=XP"), 400, nullptr},
      {"a malformed escape", get("/stat/uninstall.php?prj=My%g1&reason=Unstable&os=XP"), 400,
       nullptr},
      {"a cut escape", get("/stat/uninstall.php?prj=My&reason=Unstable&os=XP%4"), 400, nullptr},
      {"an escaped NUL", get("/stat/uninstall.php?prj=My%00&reason=Unstable&os=XP"), 400, nullptr},
      {"a body", get("/stat/uninstall.php?" + good, "Content-Length: 5\r\n") + "hello", 400,
       nullptr},
      {"a chunked body",
       get("/stat/uninstall.php?" + good, "Transfer-Encoding: chunked\r\n") +
           "5\r\nhello\r\n0\r\n\r\n",
       400, nullptr},
      {"a request line past its limit",
       get("/stat/uninstall.php?prj=" + std::string(300 * 1024, 'a') + "&reason=Unstable&os=XP"),
       414, nullptr},
      {"header fields past their limit",
       get("/stat/uninstall.php?" + good, "X-Padding: " + std::string(20 * 1024, 'p') + "\r\n"),
       431, nullptr},
      {"a product not on the list",
       get("/stat/uninstall.php?prj=Someone+Else&reason=Unstable&os=XP"), 404, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto response = Exchange("127.0.0.1", port_, row.request);
    ASSERT_TRUE(response) << "no reply";
    // The reply is cut to 300 characters in the message to keep a failure readable.
    EXPECT_EQ(response->status, row.status) << response->raw.substr(0, 300);
    // "OK" is what confirms a stored report, so no refusal may have it anywhere in its body.
    EXPECT_EQ(response->body.find("OK"), std::string::npos) << response->body;
    if (row.headerLine != nullptr) {
      EXPECT_TRUE(response->HasHeaderLine(row.headerLine)) << response->head;
    }
  }
  // HEAD passes the same checks and gets the status a GET would, but stores nothing.
  auto head = Exchange("127.0.0.1", port_,
                       "HEAD /stat/uninstall.php?" + good + " HTTP/1.1\r\nHost: x\r\n\r\n", true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // With prj alone the reason and os keys are missing, so HEAD must be refused just as a GET would
  // be.
  auto badHead = Exchange("127.0.0.1", port_,
                          "HEAD /stat/uninstall.php?prj=1 HTTP/1.1\r\nHost: x\r\n\r\n", true);
  ASSERT_TRUE(badHead);
  EXPECT_EQ(badHead->status, 400);
  // This one count covers every refused row and also the good HEAD above, which got a 200 without
  // being stored.
  EXPECT_EQ(Reports(), 0);

  // The server goes on: a good report after all that is stored.
  auto response = Exchange("127.0.0.1", port_, get("/stat/uninstall.php?" + good));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(Reports(), 1);
}

// A search too long for the database's LIKE is the asker's mistake: 400 with a message, no log
// line, and the store stays healthy.
TEST_F(ServeProcessTest, ATooLongSearchGets400AndIsNoOutage) {
  const std::string token(43, 't');
  {
    std::ofstream file(dir_ + "/token");
    // The file's line ends with a newline that the Authorization header does not send, so the
    // server has to take the token without it for the requests below to pass.
    file << token << "\n";
  }
  auto server = Start({"--dashboard-token-file", dir_ + "/token"});
  const auto get = [&](const std::string& target) {
    return Exchange(
        "127.0.0.1", port_,
        "GET " + target + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n");
  };
  // The loop variable is a std::string, not a char pointer, so that path + "?q=" below joins text.
  for (const std::string path : {"/", "/api/summary"}) {
    SCOPED_TRACE(path);
    // 60000 characters are past SQLite's default limit of 50000 bytes for a LIKE pattern, so the
    // query itself would fail if the length were not checked first.
    const auto refused = get(path + "?q=" + std::string(60000, 'x'));
    ASSERT_TRUE(refused) << server->Log();
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("at most 200"), std::string::npos) << refused->body;
    // 200 is the longest search that the message allows, so it must still be taken.
    const auto taken = get(path + "?q=" + std::string(200, 'x'));
    ASSERT_TRUE(taken) << server->Log();
    EXPECT_EQ(taken->status, 200);
  }
  EXPECT_EQ(HealthStatus(port_), 200);
  // This is counted while only the searches have run. The view dropped further down makes a read
  // fail for a real cause.
  EXPECT_EQ(server->CountLines("cannot read"), 0u) << server->Log();

  // A reader's own failure (here a view the page reads is gone) fails that page, never the store:
  // /health stays 200 and reports are confirmed.
  const auto first = Exchange("127.0.0.1", port_, ProgramRequest("before", "Other: x", "XP"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, "OK\r\n");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ + "/reports.db").c_str(), &db), SQLITE_OK);
  // The running server uses the same file. Without a timeout, a lock it holds at this moment would
  // make the DROP fail at once with SQLITE_BUSY; this waits up to 10 seconds.
  sqlite3_busy_timeout(db, 10000);
  // EXPECT rather than ASSERT lets the test go on to sqlite3_close when the DROP fails. SQLite
  // notices a changed schema by itself, so the server loses the view without a restart.
  EXPECT_EQ(sqlite3_exec(db, "DROP VIEW typed_text_rows", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const auto failed = get("/");
  ASSERT_TRUE(failed) << server->Log();
  // The page that needs the view answers 503, while the health check and the report after it show
  // that storing is not affected.
  EXPECT_EQ(failed->status, 503);
  EXPECT_EQ(HealthStatus(port_), 200);
  const auto report = Exchange("127.0.0.1", port_, ProgramRequest("after", "Other: x", "XP"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->body, "OK\r\n");
  EXPECT_EQ(server->CountLines("cannot store"), 0u) << server->Log();
}

TEST_F(ServeProcessTest, RateLimitRefusesReportsPastItWithinTheMinute) {
  auto server = Start({"--rate-limit", "3"});
  std::vector<int> statuses;
  // All five reports use one kept-alive connection, so a 429 must leave it open: the next report
  // is sent and answered on it.
  RawConnection connection("127.0.0.1", port_);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(connection.Send(ProgramRequest("P" + std::to_string(i), "Unstable", "Windows XP")));
    auto response = connection.ReadResponse();
    ASSERT_TRUE(response);
    statuses.push_back(response->status);
  }
  // The limit is counted in fixed minutes, so the five may straddle a minute's turn: then more
  // than three pass. Never fewer, and every refusal is a 429 that stored nothing.
  long long accepted = 0;
  for (int status : statuses) {
    EXPECT_TRUE(status == 200 || status == 429) << status;
    // The comparison adds 1 for a 200 and 0 for a 429.
    accepted += status == 200;
  }
  // If four reports fall before the turn of the minute and one after it, 3 + 1 = 4 pass; if two
  // fall before and three after, all five do. That is why only the lower bound is fixed.
  EXPECT_GE(accepted, 3);
  EXPECT_EQ(Reports(), accepted);
}

TEST_F(ServeProcessTest, ManyClientsAtOnceAreAllConfirmedAndEveryReportIsStoredOnce) {
  // /metrics is served only with a dashboard token.
  const std::string token(43, 'm');
  // The temporary stream is destroyed at the end of this statement, so the token is on disk before
  // the server reads it.
  std::ofstream(dir_ + "/token") << token << "\n";
  auto server = Start({"--dashboard-token-file", dir_ + "/token"});
  // 64 clients with 50 reports each make the 3200 that the counts below expect.
  ReportLoad load(port_, "many", 64, 50);
  load.Join();
  EXPECT_EQ(load.MalformedConfirmations(), 0u);
  EXPECT_EQ(load.ConfirmedCount(), 64u * 50u) << "statuses: " << load.Statuses().size();
  EXPECT_EQ(Reports(), 64 * 50);
  ExpectEveryConfirmedStoredOnce(database_, load.Confirmed());
  // The daily totals are kept apart from the report rows, so their sum shows that no update was
  // lost or made twice when many reports came in together.
  EXPECT_EQ(QueryNumber(database_, "SELECT sum(count) FROM daily_counts"), 64 * 50);
  auto metrics =
      Exchange("127.0.0.1", port_,
               "GET /metrics HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n");
  ASSERT_TRUE(metrics);
  // The leading line break ties the match to the start of a line and the trailing one to its end,
  // so neither a longer metric name nor a number such as 32000 can match.
  EXPECT_NE(metrics->body.find("\nuninstall_stats_reports_stored_total 3200\n"), std::string::npos)
      << metrics->body;
  // The reply to /metrics is a 200 as well but is not among the 3200, as its text is written
  // before its own answer is counted.
  EXPECT_NE(metrics->body.find("uninstall_stats_http_responses_total{status=\"200\"} 3200\n"),
            std::string::npos);
}

TEST_F(ServeProcessTest, SigtermAnswersWhatIsInFlightStoresEveryConfirmedReportAndExitsZero) {
  auto server = Start();
  // 100000 reports for each of 16 clients are meant to outlast the test, so the signal arrives
  // while requests are under way.
  ReportLoad load(port_, "term", 16, 100000);
  // The wait ends at 500 confirmations or after 2000 rounds of 5 ms, about 10 seconds; the ASSERT
  // below tells the two apart.
  for (int i = 0; i < 2000 && load.ConfirmedCount() < 500; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(load.ConfirmedCount(), 500u) << server->Log();
  server->Signal(SIGTERM);
  // The clients are stopped only after the server has ended, so they keep sending throughout its
  // shutdown. Stopping them first would leave nothing in flight to check.
  const auto exitCode = server->WaitForExit();
  load.Stop();
  load.Join();
  // This is asserted after Stop and Join, so a server that hangs does not end the test while the
  // clients are still running.
  ASSERT_TRUE(exitCode) << "the server did not stop:\n" << server->Log();
  EXPECT_EQ(*exitCode, 0) << server->Log();
  EXPECT_EQ(load.MalformedConfirmations(), 0u);
  EXPECT_EQ(server->CountLines("stopping on SIGTERM"), 1u) << server->Log();
  ExpectEveryConfirmedStoredOnce(database_, load.Confirmed());
}

TEST_F(ServeProcessTest, KillNineUnderLoadLosesNoConfirmedReportAndStoresNoneTwice) {
  std::set<std::string> confirmed;
  // The second round starts on the file that the first kill left behind, so recovery is followed
  // by more load and another kill.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto server = Start();
    // The round's number is part of the prefix, which keeps the reports of the two rounds apart
    // when they are gathered in one set.
    ReportLoad load(port_, "crash" + std::to_string(round), 16, 100000);
    for (int i = 0; i < 2000 && load.ConfirmedCount() < 500; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(load.ConfirmedCount(), 500u) << server->Log();
    // SIGKILL cannot be caught, so the process gets no chance to flush or close: a confirmed
    // report must have reached the database before its reply was sent.
    server->Signal(SIGKILL);
    ASSERT_TRUE(server->WaitForExit());
    load.Stop();
    load.Join();
    EXPECT_EQ(load.MalformedConfirmations(), 0u);
    const auto confirmedNow = load.Confirmed();
    confirmed.insert(confirmedNow.begin(), confirmedNow.end());
  }
  // Restarted on the same file: it opens and takes reports.
  auto server = Start();
  auto response = Exchange("127.0.0.1", port_, ProgramRequest("after", "Unstable", "Windows XP"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  ExpectEveryConfirmedStoredOnce(database_, confirmed);
  // The sum is compared with the stored rows and not with the confirmed set, because a report may
  // be stored and the server killed before its reply goes out. Such a report must still be in both
  // tables.
  EXPECT_EQ(QueryNumber(database_, "SELECT sum(count) FROM daily_counts"), Reports());
}

TEST_F(ServeProcessTest, CommandLineErrorsSayWhatFailedWithTheirExitCodes) {
  // This server has to stay alive through the whole loop, as it holds the port that the first row
  // tries to take.
  auto first = Start();
  const std::string taken = "127.0.0.1:" + std::to_string(port_);
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const Row rows[] = {
      {"a taken port",
       {"serve", "--listen", taken, "--database", database_},
       2,
       "cannot listen on"},
      {"a listen address that is not one",
       {"serve", "--listen", "localhost:80"},
       2,
       "listen address"},
      {"a database that cannot be opened",
       {"serve", "--listen", "127.0.0.1:0", "--database", "sqlite:" + dir_ + "/no/such/dir/r.db"},
       1,
       "cannot open the database"},
      {"a database that is no URI",
       {"serve", "--listen", "127.0.0.1:0", "--database", "mysql:x"},
       1,
       "cannot open the database"},
      {"an unknown code page",
       {"serve", "--listen", "127.0.0.1:0", "--database", database_, "--code-page", "no-such-cp"},
       1,
       "code page"},
      {"a products file that is missing",
       {"serve", "--listen", "127.0.0.1:0", "--database", database_, "--products-file",
        dir_ + "/none.txt"},
       1,
       "products file"},
      {"a trusted proxy that is no address",
       {"serve", "--listen", "127.0.0.1:0", "--database", database_, "--trusted-proxy",
        "127.0.0.1,front.example"},
       2,
       "trusted proxy \"front.example\" is no IP address"},
      {"a trusted network with bits past its prefix",
       {"serve", "--listen", "127.0.0.1:0", "--database", database_, "--trusted-proxy",
        "10.1.0.0/8"},
       2,
       "bits set past its /8"},
      {"a dashboard listen address that is not one",
       {"serve", "--listen", "127.0.0.1:0", "--database", database_, "--dashboard-listen", "nope"},
       2,
       "listen address \"nope\""},
      {"an unknown time zone",
       {"serve", "--listen", "127.0.0.1:0", "--database", database_, "--time-zone",
        "Mars/Olympus_Mons"},
       105,
       "--time-zone: unknown time zone \"Mars/Olympus_Mons\""},
      {"a sign-in link without a token to sign in to",
       {"serve", "--listen", "127.0.0.1:0", "--database", database_, "--sign-in-link-file",
        dir_ + "/link.txt"},
       1,
       "--sign-in-link-file needs a --dashboard-token-file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ServerProcess failing(row.args);
    const auto exitCode = failing.WaitForExit();
    // A server that accepts the arguments goes on running and never gives an exit code, so this is
    // where a missing refusal shows.
    ASSERT_TRUE(exitCode) << failing.Log();
    EXPECT_EQ(*exitCode, row.exitCode) << failing.Log();
    EXPECT_TRUE(failing.WaitForLine(row.message)) << failing.Log();
  }
}

TEST_F(ServeProcessTest, HeadAndIdleTimeoutsComeFromTheCommandLine) {
  auto server = Start({"--header-timeout", "0.3", "--idle-timeout", "0.3"});
  RawConnection slow("127.0.0.1", port_);
  // The request line has no line end, so the head never completes and only the header timeout can
  // close the connection.
  ASSERT_TRUE(slow.Send("GET /stat/uninstall.php?prj=half-a-requ"));
  EXPECT_TRUE(slow.WaitForClose()) << "a half request line was not timed out";
  RawConnection idle("127.0.0.1", port_);
  ASSERT_TRUE(idle.Send(ProgramRequest("Idle", "Unstable", "Windows XP")));
  // Reading the whole reply matters: from then on the connection waits for a next request, which
  // is what the idle timeout measures.
  ASSERT_TRUE(idle.ReadResponse());
  EXPECT_TRUE(idle.WaitForClose()) << "an idle kept-alive connection was not timed out";
}

TEST_F(ServeProcessTest, ConnectionCapsComeFromTheCommandLine) {
  auto server = Start({"--max-connections", "3", "--max-connections-per-client", "2"});
  // A full exchange is used as proof, because a connect alone can succeed before the server has
  // decided whether to keep the connection.
  const auto answered = [](RawConnection& connection) {
    if (!connection.Send(ProgramRequest("Held", "Unstable", "Windows XP"))) return false;
    const auto response = connection.ReadResponse();
    return response && response->status == 200;
  };
  // One client's two connections are answered; its third is past its share and closed at once,
  // and the two are still answered.
  RawConnection first("127.0.0.1", port_);
  RawConnection second("127.0.0.1", port_);
  EXPECT_TRUE(answered(first));
  EXPECT_TRUE(answered(second));
  RawConnection third("127.0.0.1", port_);
  EXPECT_TRUE(third.WaitForClose()) << "a connection past the client's share was kept";
  // The order of these two calls decides the end of the test: first is served before second, so
  // from here on it is the one that has waited longer.
  EXPECT_TRUE(answered(first));
  EXPECT_TRUE(answered(second));
  // Another client fills the server; one more makes room by closing the connection that has
  // waited longest for a request.
  RawConnection other("127.0.0.1", port_, std::chrono::seconds(20), "127.0.0.2");
  EXPECT_TRUE(answered(other));
  // The last argument is the address the connection comes from, so this is a third client with a
  // share of its own. The server already holds first, second and other, its full 3, and has to
  // close first to answer this one.
  RawConnection last("127.0.0.1", port_, std::chrono::seconds(20), "127.0.0.3");
  EXPECT_TRUE(answered(last)) << "a full server of idle connections refused a new one";
  EXPECT_TRUE(first.WaitForClose()) << "the longest idle connection was kept";
  // Only one connection had to go, so the second longest idle one must still work.
  EXPECT_TRUE(answered(second));
}

// Values that show where they took effect: the listener and the database the log names, the
// products file's refusal, the code page, io threads and per-client cap of the "listening on"
// line, and the dashboard's token and Host list.
TEST_F(ServeProcessTest, SettingsFromTheEnvironmentTakeEffect) {
  {
    std::ofstream products(dir_ + "/products.txt");
    products << "Only This\n";
  }
  const std::string token(43, 'e');
  std::ofstream(dir_ + "/token") << token << "\n";
  // The command line is just "serve", so every value checked below can have come only from the
  // environment.
  ServerProcess server({"serve"}, {{"UNINSTALL_STATS_LISTEN", "127.0.0.1:0"},
                                   {"UNINSTALL_STATS_DATABASE", database_},
                                   {"UNINSTALL_STATS_PRODUCTS_FILE", dir_ + "/products.txt"},
                                   {"UNINSTALL_STATS_CODE_PAGE", "windows-1251"},
                                   {"UNINSTALL_STATS_THREADS", "3"},
                                   {"UNINSTALL_STATS_MAX_CONNECTIONS_PER_CLIENT", "5"},
                                   {"UNINSTALL_STATS_DASHBOARD_TOKEN_FILE", dir_ + "/token"},
                                   {"UNINSTALL_STATS_DASHBOARD_HOST", "stats.example.com"}});
  const auto port = server.WaitForPort();
  ASSERT_TRUE(port) << server.Log();
  auto refused = Exchange("127.0.0.1", *port, ProgramRequest("Other", "Unstable", "Windows XP"));
  auto taken = Exchange("127.0.0.1", *port, ProgramRequest("Only This", "Unstable", "Windows XP"));
  ASSERT_TRUE(refused && taken);
  EXPECT_EQ(refused->status, 404);
  EXPECT_EQ(taken->status, 200);
  EXPECT_EQ(Reports(), 1);
  // The text is matched as one piece, so the order of its parts and the wording "1 products" count
  // too.
  EXPECT_EQ(server.CountLines("; database " + database_ +
                              "; code page windows-1251; 3 io threads; 1 products; at most 5 "
                              "connections per client"),
            1u)
      << server.Log();
  const std::string bearer = "Authorization: Bearer " + token + "\r\n";
  const auto otherHost = Exchange(
      "127.0.0.1", *port, "GET /api/summary HTTP/1.1\r\nHost: 127.0.0.1\r\n" + bearer + "\r\n");
  const auto ownHost =
      Exchange("127.0.0.1", *port,
               "GET /api/summary HTTP/1.1\r\nHost: stats.example.com\r\n" + bearer + "\r\n");
  ASSERT_TRUE(otherHost && ownHost);
  // The token is right in both requests. Only the Host differs, so 421 shows that the list is
  // applied even to a client that may sign in.
  EXPECT_EQ(otherHost->status, 421);
  EXPECT_EQ(ownHost->status, 200) << "the token from the environment was not taken";
}

// Every variable that `serve --help` names reaches its flag: each row sets one variable alone to
// a value that flag refuses, and the refusal names the flag or what its value stands for. A
// variable the help names without a row here fails the test.
TEST_F(ServeProcessTest, EveryVariableServeHelpNamesReachesItsFlag) {
  const auto [helpCode, help] = testing::RunServerCommand("serve --help 2>/dev/null");
  EXPECT_EQ(helpCode, 0);
  // A set, so a variable that the help names more than once is checked once.
  std::set<std::string> named;
  const std::regex envName("Env:(UNINSTALL_STATS_[A-Z_]+)");
  for (auto match = std::sregex_iterator(help.begin(), help.end(), envName);
       match != std::sregex_iterator(); ++match) {
    named.insert((*match)[1]);
  }
  // With no names found, for instance after a change in the help's layout, the last loop would
  // have nothing to check and would pass.
  ASSERT_FALSE(named.empty()) << help;

  struct Row {
    const char* variable;
    std::string value;
    int exitCode;
    const char* message;
  };
  // Each value is one that its flag must refuse, some just past an upper end, such as hour 24 or a
  // queue of 10001. Two file variables are refused for what they lack when set alone: the sign-in
  // link needs a token file, and the digest login needs the three digest flags.
  const Row rows[] = {
      {"UNINSTALL_STATS_LISTEN", "localhost:80", 2, "listen address \"localhost:80\""},
      {"UNINSTALL_STATS_DATABASE", "mysql:x", 1, "cannot open the database"},
      {"UNINSTALL_STATS_CODE_PAGE", "no-such-cp", 1, "unknown code page \"no-such-cp\""},
      {"UNINSTALL_STATS_RETAIN_DAYS", "0", 105, "--retain-days: must be a whole number"},
      {"UNINSTALL_STATS_RATE_LIMIT", "x", 105, "--rate-limit: must be a whole number"},
      {"UNINSTALL_STATS_PRODUCTS_FILE", dir_ + "/none.txt", 1, "cannot read the products file"},
      {"UNINSTALL_STATS_MAX_CONNECTIONS", "0", 105, "--max-connections: must be a whole number"},
      {"UNINSTALL_STATS_MAX_CONNECTIONS_PER_CLIENT", "0", 105,
       "--max-connections-per-client: must be a whole number"},
      {"UNINSTALL_STATS_MAX_HEAD_MEMORY", "0", 105, "--max-head-memory: must be a whole number"},
      {"UNINSTALL_STATS_MAX_HEAD_MEMORY_PER_CLIENT", "0", 105,
       "--max-head-memory-per-client: must be a whole number"},
      {"UNINSTALL_STATS_TRUSTED_PROXY", "front.example", 2,
       "trusted proxy \"front.example\" is no IP address"},
      {"UNINSTALL_STATS_THREADS", "0", 105, "--threads: must be a whole number"},
      {"UNINSTALL_STATS_HEADER_TIMEOUT", "0", 105, "--header-timeout: must be a number"},
      {"UNINSTALL_STATS_IDLE_TIMEOUT", "0", 105, "--idle-timeout: must be a number"},
      {"UNINSTALL_STATS_SHUTDOWN_GRACE", "-1", 105, "--shutdown-grace: must be a number"},
      {"UNINSTALL_STATS_MAX_BATCH", "0", 105, "--max-batch: must be a whole number"},
      {"UNINSTALL_STATS_GATHER_WAIT", "101", 105, "--gather-wait: must be a number"},
      {"UNINSTALL_STATS_MIN_FREE_DISK", "lots", 105, "--min-free-disk: expected a size"},
      {"UNINSTALL_STATS_DASHBOARD_LISTEN", "localhost:81", 2, "listen address \"localhost:81\""},
      {"UNINSTALL_STATS_DASHBOARD_TOKEN_FILE", dir_ + "/no-token", 1,
       "cannot read the dashboard token file"},
      {"UNINSTALL_STATS_METRICS_TOKEN_FILE", dir_ + "/no-metrics-token", 1,
       "cannot read the metrics token file"},
      // A Host list is refused only where nothing else is: its effect is shown above.
      {"UNINSTALL_STATS_DASHBOARD_HOST", "", 0, nullptr},
      {"UNINSTALL_STATS_SESSION_DAYS", "0", 105, "--session-days: must be a whole number"},
      {"UNINSTALL_STATS_SIGN_IN_LINK_FILE", dir_ + "/link", 1,
       "--sign-in-link-file needs a --dashboard-token-file"},
      {"UNINSTALL_STATS_DASHBOARD_THREADS", "0", 105,
       "--dashboard-threads: must be a whole number"},
      {"UNINSTALL_STATS_DASHBOARD_QUEUE", "10001", 105,
       "--dashboard-queue: must be a whole number"},
      {"UNINSTALL_STATS_ALERT_WEBHOOK", "ftp://hooks.example", 105,
       "--alert-webhook: expected an http:// or https:// URL"},
      {"UNINSTALL_STATS_PUBLIC_URL", "stats.example.com", 105,
       "--public-url: expected an http:// or https:// URL"},
      {"UNINSTALL_STATS_DIGEST_SMTP", "mail.example:25", 105,
       "--digest-smtp: expected smtp://HOST:PORT"},
      {"UNINSTALL_STATS_DIGEST_TO", "maker", 105, "--digest-to: expected a plain address"},
      {"UNINSTALL_STATS_DIGEST_FROM", "stats", 105, "--digest-from: expected a plain address"},
      {"UNINSTALL_STATS_DIGEST_CREDENTIALS_FILE", dir_ + "/mail-login", 1,
       "the digest needs --digest-smtp, --digest-to and --digest-from together"},
      {"UNINSTALL_STATS_PUSH_CA_FILE", dir_ + "/no-authorities.pem", 105,
       "--push-ca-file: File does not exist"},
      {"UNINSTALL_STATS_DIGEST_WEEKDAY", "monday", 105, "--digest-weekday: expected mon"},
      {"UNINSTALL_STATS_DIGEST_HOUR", "24", 105, "--digest-hour: must be a whole number"},
      {"UNINSTALL_STATS_TIME_ZONE", "Europe/Nowhere", 105,
       "--time-zone: unknown time zone \"Europe/Nowhere\""},
      // A switch: its effect is shown by AVersionAtTheEndOfTheCodeIsKeptApartUnlessSplittingIsOff.
      {"UNINSTALL_STATS_NO_VERSION_SPLIT", "", 0, nullptr},
  };
  std::set<std::string> covered;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.variable);
    // The variable is noted before rows without a message are skipped, so those still count as
    // covered in the last loop.
    covered.insert(row.variable);
    // This is the opposite check to the last loop: a row left behind after its variable has gone
    // from the help fails here.
    EXPECT_EQ(named.count(row.variable), 1u) << "serve --help does not name it";
    if (row.message == nullptr) continue;
    // The listener and the database come from the row alone where it sets them.
    std::vector<std::string> args{"serve"};
    // The row for the listener must run without --listen, or the flag would supply the value in
    // the variable's place. All other rows get port 0, so they cannot fail on a taken port.
    if (std::string(row.variable) != "UNINSTALL_STATS_LISTEN") {
      args.insert(args.end(), {"--listen", "127.0.0.1:0"});
    }
    if (std::string(row.variable) != "UNINSTALL_STATS_DATABASE") {
      args.insert(args.end(), {"--database", database_});
    }
    ServerProcess failing(args, {{row.variable, row.value}});
    const auto exitCode = failing.WaitForExit();
    ASSERT_TRUE(exitCode) << "serve took the value:\n" << failing.Log();
    EXPECT_EQ(*exitCode, row.exitCode) << failing.Log();
    EXPECT_TRUE(failing.WaitForLine(row.message)) << failing.Log();
  }
  for (const std::string& variable : named) {
    EXPECT_EQ(covered.count(variable), 1u) << variable << " is in serve --help but not checked";
  }
}

}  // namespace
}  // namespace stats
