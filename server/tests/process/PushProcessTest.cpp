#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ReportStore.h"
#include "ServeProcessFixture.h"
#include "StoreTestSupport.h"
#include "StoredData.h"
#include "TestCertificates.h"
#include "UtcDay.h"
#include "Waiting.h"

namespace stats {
namespace {

using testing::MakeReport;
using testing::MsPerDay;
using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t FilesEndingIn(const std::filesystem::path& folder, const std::string& suffix) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      ++count;
    }
  }
  return count;
}

// A free port of 127.0.0.1 for a receiver that starts later, below the kernel's range of
// ephemeral ports (ip_local_port_range, 32768 by default), so that no other test's socket on
// port 0 is given it while it is free: a random one that binds now.
std::uint16_t FreePort() {
  int ephemeralFrom = 32768;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralFrom;
  std::random_device random;
  std::uniform_int_distribution<int> pick(10000, std::max(10001, ephemeralFrom - 1));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto port = static_cast<std::uint16_t>(pick(random));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (free) return port;
  }
  return 0;
}

// One of the receivers in tests/support (Debian's python3, for its python3-aiosmtpd), on
// `port` of 127.0.0.1, writing what it receives into `folder`; killed at the end of the scope.
class Receiver {
 public:
  Receiver(const std::string& script, const std::filesystem::path& folder, std::uint16_t port,
           std::vector<std::string> options = {})
      : folder_(folder) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> args{"python3", std::string(STATS_TEST_SUPPORT_DIR) + "/" + script,
                                  folder.string(), std::to_string(port)};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execv("/usr/bin/python3", argv.data());
      ::_exit(127);
    }
    ready_ =
        stats::testing::WaitUntil([&] { return std::filesystem::exists(folder / "ready"); }, 20s);
  }
  ~Receiver() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Ready() const { return ready_; }
  // Waits at most `bound` for `count` files ending in `suffix`.
  bool WaitFor(std::size_t count, const std::string& suffix, std::chrono::seconds bound) const {
    return stats::testing::WaitUntil([&] { return FilesEndingIn(folder_, suffix) >= count; },
                                     bound);
  }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The whole server with its pushes: a database where Velmora's "Unstable" went from 4 of 40
// reports in the 28 days before to 20 of 40 in the days since, and a quiet product beside it.
//
// The server reads its windows from its own clock (the findings: the 7 days up to today; the
// digest: the 7 days before today, against the 28 before those), and a test may start before
// midnight UTC and run on after it. So the reports lie on days that are in the same window
// whether the server's today is the test's or the day after: the recent ones from 5 days ago to
// yesterday, the earlier ones from 33 to 8 days ago. Every count is then the same on either day;
// what names a day is checked against the days the test ran on.
class PushProcessTest : public stats::testing::ServeProcessFixture {
 protected:
  void SetUp() override {
    ServeProcessFixture::SetUp();
    Seed();
  }

  // Fills `database_` (which exists or is made) with the reports, as of now.
  void Seed() {
    startMs_ = NowMs();
    today_ = startMs_ / MsPerDay;
    std::vector<IngestReport> reports;
    const auto add = [&](const char* product, const char* reason, int count, std::int64_t first,
                         int days) {
      for (int i = 0; i < count; ++i) {
        reports.push_back(MakeReport(product, reason, i % 2 ? "Windows XP" : "Windows 7",
                                     (first + i % days) * MsPerDay + 1000 * i));
      }
    };
    add("Velmora", "Unstable", 4, today_ - 33, 26);
    add("Velmora", "Too expensive", 36, today_ - 33, 26);
    add("Velmora", "Unstable", 20, today_ - 5, 5);
    add("Velmora", "Too expensive", 18, today_ - 5, 5);
    add("Velmora", "Other: it crashes on start", 2, today_ - 2, 1);
    add("Quiet", "Unstable", 3, today_ - 3, 3);
    for (IngestReport& report : reports) {
      if (report.reasonText.rfind("Other: ", 0) == 0)
        report.typedText = report.reasonText.substr(7);
    }
    OpenReportStore(database_)->StoreBatch(reports);
  }

  std::vector<std::string> Webhook(std::uint16_t port, const std::string& scheme = "http") const {
    return {"--alert-webhook",
            scheme + "://127.0.0.1:" + std::to_string(port) + "/hooks/SECRET-PART", "--public-url",
            "https://stats.example.com/"};
  }

  // The first days of the weeks a digest made between the test's start and now may cover.
  std::vector<std::string> DigestFirstDays() const {
    std::vector<std::string> days;
    for (std::int64_t day = today_; day <= NowMs() / MsPerDay; ++day)
      days.push_back(FormatUtcDay(day - 7));
    return days;
  }

  std::int64_t startMs_ = 0;
  std::int64_t today_ = 0;
};

// The same on each backend of the store: "sqlite" (the fixture's file) or "postgresql", a
// database of its own on the cluster of the test suite (STATS_TEST_POSTGRESQL; skipped where it
// is not set), which the pushes' ledger then keeps too.
class PushOnEachBackend : public PushProcessTest,
                          public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    ServeProcessFixture::SetUp();
    if (GetParam() != "sqlite") {
      backend_ = stats::testing::MakeBackend(GetParam());
      if (!backend_) GTEST_SKIP() << "STATS_TEST_POSTGRESQL is not set";
      // A name of its own, short of PostgreSQL's 63 bytes (the test's name is longer).
      database_ = backend_->CreateDatabase("push_process");
    }
    Seed();
  }

  std::unique_ptr<stats::testing::TestBackend> backend_;
};

TEST_P(PushOnEachBackend, EachNewFindingIsPostedOnceAndNotAgainAfterARestart) {
  const std::uint16_t hookPort = FreePort();
  Receiver hook("webhook-receiver.py", std::filesystem::path(dir_) / "hook", hookPort);
  ASSERT_TRUE(hook.Ready());
  {
    auto server = Start(Webhook(hookPort));
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(hook.WaitFor(1, ".json", 30s)) << server->Log();
    EXPECT_TRUE(server->WaitForLine("alerts: 1 finding in the last 7 days, 1 new to send"));
    server->Signal(SIGTERM);
    EXPECT_EQ(server->WaitForExit(), 0);
    EXPECT_EQ(server->Log().find("SECRET-PART"), std::string::npos) << server->Log();
  }
  const std::filesystem::path folder = std::filesystem::path(dir_) / "hook";
  EXPECT_EQ(ReadFile(folder / "1.path"), "/hooks/SECRET-PART\napplication/json\n");
  const nlohmann::json body = nlohmann::json::parse(ReadFile(folder / "1.json"));
  EXPECT_EQ(body["product"], "Velmora");
  EXPECT_EQ(body["reason"], "Unstable");
  EXPECT_EQ(body["sentence"],
            "Velmora: *Unstable* rose from 10 % to 50 % in the last 7 days (20 of 40 reports)");
  EXPECT_EQ(body["recent"]["reports"], 40);
  EXPECT_EQ(body["recent"]["of_reason"], 20);
  EXPECT_EQ(body["before"]["reports"], 40);
  EXPECT_EQ(body["before"]["of_reason"], 4);
  EXPECT_EQ(body["link"], "https://stats.example.com/?product=Velmora&period=7");

  // A new process finds the same finding, and the database says it went out already.
  auto again = Start(Webhook(hookPort));
  ASSERT_NE(port_, 0);
  EXPECT_TRUE(again->WaitForLine("alerts: 1 finding in the last 7 days, 0 new to send"))
      << again->Log();
  again->Signal(SIGTERM);
  EXPECT_EQ(again->WaitForExit(), 0);
  EXPECT_EQ(FilesEndingIn(folder, ".json"), 1u);
  EXPECT_EQ(stats::testing::QueryNumber(database_, "SELECT count(*) FROM sent_findings"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, PushOnEachBackend, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

TEST_F(PushProcessTest, AReceiverThatWasDownGetsTheFindingOnceItIsBack) {
  const std::uint16_t hookPort = FreePort();
  auto server = Start(Webhook(hookPort));
  ASSERT_NE(port_, 0);
  ASSERT_TRUE(server->WaitForLine(
      "alerts: cannot deliver to http://127.0.0.1:" + std::to_string(hookPort) + "/\u2026"))
      << server->Log();
  // Let a few tries fail (after 0.5 to 1 s, then 1 to 2 s), then come up.
  std::this_thread::sleep_for(2500ms);
  Receiver hook("webhook-receiver.py", std::filesystem::path(dir_) / "hook", hookPort);
  ASSERT_TRUE(hook.Ready());
  ASSERT_TRUE(hook.WaitFor(1, ".json", 40s)) << server->Log();
  EXPECT_TRUE(server->WaitForLine("takes deliveries again after"));
  // However many tries failed, the log said so once, and reports were taken meanwhile.
  EXPECT_EQ(server->CountLines("alerts: cannot deliver"), 1u) << server->Log();
  EXPECT_EQ(stats::testing::HealthStatus(port_), 200);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(FilesEndingIn(std::filesystem::path(dir_) / "hook", ".json"), 1u);
  server->Signal(SIGTERM);
  EXPECT_EQ(server->WaitForExit(), 0);
}

// The mail of `number` in `folder`: its raw bytes, decoded parts and envelope.
struct ReceivedMail {
  std::string raw, plain, html, envelope;
};
ReceivedMail MailAt(const std::filesystem::path& folder, int number) {
  const std::string base = (folder / std::to_string(number)).string();
  return {ReadFile(base + ".eml"), ReadFile(base + ".plain"), ReadFile(base + ".html"),
          ReadFile(base + ".envelope")};
}

// The digest's parts and numbers; its week begins on one of `firstDays`.
void ExpectTheDigestOf(const ReceivedMail& mail, const std::vector<std::string>& firstDays) {
  EXPECT_NE(mail.raw.find("Content-Type: multipart/alternative;"), std::string::npos);
  EXPECT_TRUE(std::any_of(firstDays.begin(), firstDays.end(), [&](const std::string& day) {
    return mail.raw.find("Subject: Uninstall statistics, " + day + " to ") != std::string::npos;
  })) << mail.raw.substr(0, 400);
  EXPECT_EQ(mail.envelope, "stats@example.com\nmaker@example.com\n");
  for (const std::string* part : {&mail.plain, &mail.html}) {
    SCOPED_TRACE(*part);
    EXPECT_NE(part->find("43 reports of 2 products this week."), std::string::npos);
    const std::string rest = " rose from 10 % to 50 % in the last 7 days (20 of 40 reports)";
    EXPECT_TRUE(part->find("Velmora: *Unstable*" + rest) != std::string::npos ||
                part->find("Velmora: <em>Unstable</em>" + rest) != std::string::npos);
    EXPECT_NE(part->find("it crashes on start"), std::string::npos);
    EXPECT_NE(part->find("https://stats.example.com/"), std::string::npos);
  }
  EXPECT_NE(mail.plain.find("Velmora: 40 reports"), std::string::npos);
  EXPECT_NE(mail.plain.find("Unstable 50 %, Too expensive 45 %, Other 5 %"), std::string::npos);
  EXPECT_NE(mail.html.find("<a href=\"https://stats.example.com/?product=Velmora&amp;period=7\">"
                           "Velmora</a>"),
            std::string::npos);
}

TEST_F(PushProcessTest, TheDigestCommandMailsBothPartsWithTheWeeksNumbers) {
  const std::uint16_t mailPort = FreePort();
  Receiver mail("mail-receiver.py", std::filesystem::path(dir_) / "mail", mailPort);
  ASSERT_TRUE(mail.Ready());
  stats::testing::ServerProcess digest(
      {"digest", "--database", database_, "--to", "maker@example.com", "--send", "--digest-smtp",
       "smtp://127.0.0.1:" + std::to_string(mailPort), "--digest-from", "stats@example.com",
       "--public-url", "https://stats.example.com/"});
  ASSERT_EQ(digest.WaitForExit(), 0) << digest.Log();
  ASSERT_TRUE(mail.WaitFor(1, ".eml", 10s));
  ExpectTheDigestOf(MailAt(std::filesystem::path(dir_) / "mail", 1), DigestFirstDays());
}

// A mail server that wants a login gets the user and password of the credentials file, and
// refuses the mail without them: the command fails saying so.
TEST_F(PushProcessTest, TheDigestLogsInWithTheCredentialsFile) {
  const std::uint16_t mailPort = FreePort();
  const std::filesystem::path folder = std::filesystem::path(dir_) / "mail";
  Receiver mail("mail-receiver.py", folder, mailPort, {"--login", "digest-user:pass:word"});
  ASSERT_TRUE(mail.Ready());
  const std::string login = dir_ + "/mail-login";
  std::ofstream(login) << "digest-user\npass:word\n";
  const std::vector<std::string> send = {"digest",
                                         "--database",
                                         database_,
                                         "--to",
                                         "maker@example.com",
                                         "--send",
                                         "--digest-smtp",
                                         "smtp://127.0.0.1:" + std::to_string(mailPort),
                                         "--digest-from",
                                         "stats@example.com"};
  stats::testing::ServerProcess refused(send);
  EXPECT_EQ(refused.WaitForExit(), 1) << refused.Log();
  EXPECT_TRUE(
      refused.WaitForLine("uninstall-stats digest: cannot send the digest through "
                          "smtp://127.0.0.1:" +
                          std::to_string(mailPort)))
      << refused.Log();
  std::vector<std::string> withLogin = send;
  withLogin.insert(withLogin.end(), {"--digest-credentials-file", login});
  stats::testing::ServerProcess sent(withLogin);
  ASSERT_EQ(sent.WaitForExit(), 0) << sent.Log();
  ASSERT_TRUE(mail.WaitFor(1, ".eml", 10s));
  EXPECT_EQ(ReadFile(folder / "1.login"), "digest-user\n");
  EXPECT_EQ(FilesEndingIn(folder, ".eml"), 1u);
}

// Whom a TLS test's client trusts, and what its receiver shows: a throwaway authority of the
// test's own that signed the receiver's certificate, the system's authorities (which know
// nothing of it), or a second throwaway authority that signed nothing the receiver holds.
enum class Trust { Ours, System, Other };
enum class Named { Loopback, Elsewhere };  // the certificate's names: 127.0.0.1 or another host

// The certificates of the TLS tests, made in the test's folder.
struct TlsPeers {
  explicit TlsPeers(const std::filesystem::path& folder)
      : ours(folder, "ours"), other(folder, "other") {
    loopback = ours.Issue("loopback", "IP:127.0.0.1,DNS:localhost");
    elsewhere = ours.Issue("elsewhere", "DNS:elsewhere.example");
  }
  bool Made() const { return other.Made() && loopback && elsewhere; }
  const stats::testing::ServerCertificate& Certificate(Named named) const {
    return named == Named::Loopback ? *loopback : *elsewhere;
  }
  // The flags that make the client trust as `trust` says.
  std::vector<std::string> TrustFlags(Trust trust) const {
    if (trust == Trust::System) return {};
    return {"--push-ca-file", trust == Trust::Ours ? ours.Certificate() : other.Certificate()};
  }

  stats::testing::TestAuthority ours, other;
  std::optional<stats::testing::ServerCertificate> loopback, elsewhere;
};

// What the client's TLS says when it refuses the receiver: libcurl's words over OpenSSL's.
constexpr const char* UnknownAuthority = "SSL certificate problem: unable to get local issuer";
constexpr const char* WrongName =
    "no alternative certificate subject name matches target host name '127.0.0.1'";

// An https:// webhook gets the finding, over TLS and intact, when its certificate chains to an
// authority the server trusts (--push-ca-file) and names 127.0.0.1; otherwise the server says
// why in its log, once, and the receiver gets nothing (https:// is never tried in the clear).
TEST_F(PushProcessTest, AnHttpsWebhookGetsTheFindingOnlyFromAPeerItsAuthorityVouchesFor) {
  const TlsPeers peers(std::filesystem::path(dir_) / "certificates");
  ASSERT_TRUE(peers.Made()) << ReadFile(std::filesystem::path(dir_) / "certificates/openssl.log");
  const struct {
    const char* name;
    Trust trust;
    Named named;
    const char* refusal;  // nullptr: delivered
  } rows[] = {
      {"our authority trusted", Trust::Ours, Named::Loopback, nullptr},
      {"the system's authorities", Trust::System, Named::Loopback, UnknownAuthority},
      {"another authority trusted", Trust::Other, Named::Loopback, UnknownAuthority},
      {"a certificate for another host", Trust::Ours, Named::Elsewhere, WrongName},
  };
  int number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint16_t hookPort = FreePort();
    const std::filesystem::path folder =
        std::filesystem::path(dir_) / ("hook-" + std::to_string(++number));
    const auto& certificate = peers.Certificate(row.named);
    Receiver hook("webhook-receiver.py", folder, hookPort,
                  {"--tls", certificate.certificate, certificate.key});
    ASSERT_TRUE(hook.Ready());
    std::vector<std::string> flags = Webhook(hookPort, "https");
    const std::vector<std::string> trust = peers.TrustFlags(row.trust);
    flags.insert(flags.end(), trust.begin(), trust.end());
    auto server = Start(flags);
    ASSERT_NE(port_, 0);
    if (row.refusal == nullptr) {
      ASSERT_TRUE(hook.WaitFor(1, ".json", 30s)) << server->Log();
      EXPECT_EQ(ReadFile(folder / "1.path"), "/hooks/SECRET-PART\napplication/json\n");
      EXPECT_EQ(ReadFile(folder / "1.tls").rfind("TLSv1.", 0), 0u) << ReadFile(folder / "1.tls");
      const nlohmann::json body = nlohmann::json::parse(ReadFile(folder / "1.json"));
      EXPECT_EQ(body["sentence"],
                "Velmora: *Unstable* rose from 10 % to 50 % in the last 7 days (20 of 40 reports)");
      EXPECT_EQ(body["link"], "https://stats.example.com/?product=Velmora&period=7");
      EXPECT_EQ(server->CountLines("cannot deliver"), 0u) << server->Log();
    } else {
      EXPECT_TRUE(server->WaitForLine(
          "alerts: cannot deliver to https://127.0.0.1:" + std::to_string(hookPort) + "/\u2026: "))
          << server->Log();
      EXPECT_EQ(server->CountLines(row.refusal), 1u) << server->Log();
      // A try or two more after the first (the pauses start at 1 s) change nothing.
      std::this_thread::sleep_for(1500ms);
      EXPECT_EQ(FilesEndingIn(folder, ".json"), 0u);
      EXPECT_EQ(server->CountLines("cannot deliver"), 1u) << server->Log();
    }
    EXPECT_EQ(server->Log().find("SECRET-PART"), std::string::npos) << server->Log();
    server->Signal(SIGTERM);
    EXPECT_EQ(server->WaitForExit(), 0);
    // The next row's server starts on a database that has sent nothing yet.
    stats::testing::Execute(database_, "DELETE FROM sent_findings");
  }
}

// The digest goes over TLS, STARTTLS (which the receiver offers and insists on) or smtps://, when
// the mail server's certificate chains to an authority that --push-ca-file names and names
// 127.0.0.1; otherwise the command fails saying why and nothing arrives: it is not sent in plain
// text instead.
TEST_F(PushProcessTest, TheDigestGoesOverTlsOnlyToAPeerItsAuthorityVouchesFor) {
  const TlsPeers peers(std::filesystem::path(dir_) / "certificates");
  ASSERT_TRUE(peers.Made()) << ReadFile(std::filesystem::path(dir_) / "certificates/openssl.log");
  const struct {
    const char* name;
    const char* scheme;  // of --digest-smtp
    Trust trust;
    Named named;
    const char* refusal;  // nullptr: delivered
  } rows[] = {
      {"STARTTLS, our authority trusted", "smtp", Trust::Ours, Named::Loopback, nullptr},
      {"STARTTLS, the system's authorities", "smtp", Trust::System, Named::Loopback,
       UnknownAuthority},
      {"STARTTLS, a certificate for another host", "smtp", Trust::Ours, Named::Elsewhere,
       WrongName},
      {"smtps, our authority trusted", "smtps", Trust::Ours, Named::Loopback, nullptr},
      {"smtps, the system's authorities", "smtps", Trust::System, Named::Loopback,
       UnknownAuthority},
      {"smtps, another authority trusted", "smtps", Trust::Other, Named::Loopback,
       UnknownAuthority},
      {"smtps, a certificate for another host", "smtps", Trust::Ours, Named::Elsewhere, WrongName},
  };
  int number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint16_t mailPort = FreePort();
    const std::filesystem::path folder =
        std::filesystem::path(dir_) / ("mail-" + std::to_string(++number));
    const auto& certificate = peers.Certificate(row.named);
    const bool implicit = std::string(row.scheme) == "smtps";
    Receiver mail("mail-receiver.py", folder, mailPort,
                  {implicit ? "--smtps" : "--starttls", certificate.certificate, certificate.key});
    ASSERT_TRUE(mail.Ready());
    const std::string server = std::string(row.scheme) + "://127.0.0.1:" + std::to_string(mailPort);
    std::vector<std::string> args{"digest",
                                  "--database",
                                  database_,
                                  "--to",
                                  "maker@example.com",
                                  "--send",
                                  "--digest-smtp",
                                  server,
                                  "--digest-from",
                                  "stats@example.com",
                                  "--public-url",
                                  "https://stats.example.com/"};
    const std::vector<std::string> trust = peers.TrustFlags(row.trust);
    args.insert(args.end(), trust.begin(), trust.end());
    stats::testing::ServerProcess digest(args);
    if (row.refusal == nullptr) {
      ASSERT_EQ(digest.WaitForExit(), 0) << digest.Log();
      ASSERT_TRUE(mail.WaitFor(1, ".eml", 10s));
      EXPECT_EQ(ReadFile(folder / "1.tls").rfind("TLSv1.", 0), 0u) << ReadFile(folder / "1.tls");
      ExpectTheDigestOf(MailAt(folder, 1), DigestFirstDays());
    } else {
      EXPECT_EQ(digest.WaitForExit(), 1) << digest.Log();
      EXPECT_TRUE(digest.WaitForLine("uninstall-stats digest: cannot send the digest through " +
                                     server + ": "))
          << digest.Log();
      EXPECT_EQ(digest.CountLines(row.refusal), 1u) << digest.Log();
      EXPECT_EQ(FilesEndingIn(folder, ".eml"), 0u);
    }
  }
}

TEST_F(PushProcessTest, ServeMailsTheWeeksDigestOnItsHourAndOnlyOnce) {
  const std::uint16_t mailPort = FreePort();
  Receiver mail("mail-receiver.py", std::filesystem::path(dir_) / "mail", mailPort);
  ASSERT_TRUE(mail.Ready());
  // The hour of the moment the reports were placed from, so that the digest's moment falls on
  // the test's today (and covers the week the reports are in) even when midnight comes between.
  const long long hour = startMs_ / 3600000 % 24;
  static const char* const weekdays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  const std::vector<std::string> flags = {
      "--digest-smtp",    "smtp://127.0.0.1:" + std::to_string(mailPort),
      "--digest-to",      "maker@example.com",
      "--digest-from",    "stats@example.com",
      "--public-url",     "https://stats.example.com/",
      "--digest-weekday", weekdays[(today_ + 3) % 7],
      "--digest-hour",    std::to_string(hour)};
  {
    auto server = Start(flags);
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(mail.WaitFor(1, ".eml", 30s)) << server->Log();
    EXPECT_TRUE(server->WaitForLine("alerts: sent the digest of"));
    server->Signal(SIGTERM);
    EXPECT_EQ(server->WaitForExit(), 0);
  }
  ExpectTheDigestOf(MailAt(std::filesystem::path(dir_) / "mail", 1), {FormatUtcDay(today_ - 7)});
  auto again = Start(flags);
  ASSERT_NE(port_, 0);
  EXPECT_TRUE(again->WaitForLine("alerts: the digest of")) << again->Log();
  EXPECT_TRUE(again->WaitForLine("was sent already")) << again->Log();
  again->Signal(SIGTERM);
  EXPECT_EQ(again->WaitForExit(), 0);
  EXPECT_EQ(FilesEndingIn(std::filesystem::path(dir_) / "mail", ".eml"), 1u);
}

}  // namespace
}  // namespace stats
