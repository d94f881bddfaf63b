// The dashboard's access rules as the whole uninstall-stats process shows them over real
// sockets: no token, no dashboard; token files refused at start; the token command; the one-use
// sign-in link and sign-out; the Host list; and the plain words of --version and range errors.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RawClient.h"
#include "ReportLoad.h"
#include "ServeProcessFixture.h"
#include "ServerProcess.h"
#include "StoredData.h"

namespace stats {
namespace {

using testing::Exchange;
using testing::ProgramRequest;
using testing::QueryNumber;
using testing::RawResponse;
using testing::RunServerCommand;
using testing::ServerProcess;

// A file that is missing or cannot be opened reads as "", without a failure of its own, so a
// caller sees it as a mismatch with the text it expects.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uses lstat, so a symbolic link is judged by its own mode and not by its target's. The mask drops
// the file type bits: a regular file's 0100600 becomes 0600. A path that cannot be read gives 0,
// which fails a comparison with 0600.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Each header in `headers` must bring its own CR LF, since only the blank line that ends the
// request is added here. The Host carries no port.
std::string Get(const std::string& target, const std::string& headers = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// The CR LF put in front lets a header at the very start of the head match like one after a line
// end, and keeps a name from matching the tail of a longer one. The found position counts those
// two added bytes, hence the -2: for a head "A: b" the key is 5 long and found at 0, so the value
// starts at 3. The name must match in letter case.
std::optional<std::string> HeaderValue(const RawResponse& response, const std::string& name) {
  const std::string key = "\r\n" + name + ": ";
  const std::size_t at = ("\r\n" + response.head).find(key);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + key.size() - 2;
  return response.head.substr(start, response.head.find("\r\n", start) - start);
}

// The ports of the "listening on" line, in its order.
std::vector<std::uint16_t> Ports(const std::string& log) {
  std::vector<std::uint16_t> ports;
  const std::size_t start = log.find("listening on ");
  // The log must hold a "listening on" line already: without it `start` is npos and substr throws.
  // Cutting at the semicolon keeps numbers later in the log from being taken for ports.
  const std::string line = log.substr(start, log.find(';', start) - start);
  const std::regex port(":([0-9]+)");
  for (auto match = std::sregex_iterator(line.begin(), line.end(), port);
       match != std::sregex_iterator(); ++match) {
    ports.push_back(static_cast<std::uint16_t>(std::stoi((*match)[1])));
  }
  return ports;
}

// Run is for commands that end by themselves; a server that has to stay up comes from Start. The
// files of a test go into dir_.
class DashboardAccessProcessTest : public testing::ServeProcessFixture {
 protected:
  // Runs a command to its end; its exit code, and its standard error in `log`.
  int Run(std::vector<std::string> args, std::string* log = nullptr) {
    ServerProcess command(std::move(args));
    const auto exitCode = command.WaitForExit();
    if (log) *log = command.Log();
    EXPECT_TRUE(exitCode) << command.Log();
    // A command that did not end gives -1 after the failure above, so a caller that only asks for
    // a code other than 0 still has its test fail.
    return exitCode.value_or(-1);
  }

  // The path is the same for every call, so a second token replaces the first. The stream is a
  // temporary that closes at the end of its statement, so the token is on disk before the path is
  // handed to a server.
  std::string WriteToken(const std::string& token) {
    const std::string path = dir_ + "/token";
    std::ofstream(path) << token << "\n";
    return path;
  }
};

// Two listeners run, and both must refuse every dashboard path with the same 404 and hint, whether
// or not the path exists. Ports are taken in the order of the log line, and the first one is used
// for the report and the health check.
TEST_F(DashboardAccessProcessTest, WithoutATokenNoListenerServesTheDashboardButIngestWorks) {
  auto server = Start({"--dashboard-listen", "127.0.0.1:0"});
  EXPECT_EQ(server->CountLines("no dashboard: no --dashboard-token-file is set"), 1u)
      << server->Log();
  const auto ports = Ports(server->Log());
  ASSERT_EQ(ports.size(), 2u) << server->Log();
  for (const std::uint16_t port : ports) {
    for (const char* target : {"/", "/api/summary?period=all", "/export.csv?period=all",
                               "/export.json", "/metrics", "/login", "/no-such-page"}) {
      SCOPED_TRACE(std::string(target) + " on port " + std::to_string(port));
      const auto response = Exchange("127.0.0.1", port, Get(target));
      ASSERT_TRUE(response);
      EXPECT_EQ(response->status, 404);
      EXPECT_EQ(response->body,
                "No dashboard token is set: make one with `uninstall-stats token --output FILE` "
                "and start with --dashboard-token-file FILE.\n");
    }
  }
  const auto report = Exchange("127.0.0.1", ports[0], ProgramRequest("P", "Unstable", "Windows 7"));
  const auto health = Exchange("127.0.0.1", ports[0], Get("/health"));
  ASSERT_TRUE(report && health);
  EXPECT_EQ(report->body, "OK\r\n");
  EXPECT_EQ(health->status, 200);
  // One row exactly: the report counts, and the fourteen refused requests before it (seven targets
  // on two ports) have stored nothing.
  EXPECT_EQ(QueryNumber(database_, "SELECT count(*) FROM reports"), 1);
}

TEST_F(DashboardAccessProcessTest, TokenFilesThatCannotServeAreRefusedAtStart) {
  // The rows hold the length limit from both sides, 31 characters refused and 32 taken. An exit
  // code of 0 stands for a server that must come up and stay up.
  const struct {
    const char* name;
    std::string content;  // nullptr-like: "<none>" leaves the file out
    std::vector<std::string> extra;
    int exitCode;
    const char* message;
  } rows[] = {
      {"31 characters",
       std::string(31, 'x'),
       {},
       1,
       "has 31 characters, too few to withstand guessing (at least 32 are needed); make one with "
       "`uninstall-stats token --output "},
      {"blanks only", "  \t", {}, 1, "holds no token; make one with `uninstall-stats token"},
      {"no such file", "<none>", {}, 1, "cannot read the dashboard token file"},
      {"32 characters", std::string(32, 'x'), {}, 0, "dashboard at / on the --listen addresses"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The row's index names its file, so no row can read a token left by the one before. The
    // subtraction needs `row` to be a reference into the array; a copy would have another address.
    const std::string path = dir_ + "/token-" + std::to_string(&row - rows);
    // A line end follows the content, yet the message expected for 31 characters says 31: the line
    // end is not part of the token.
    if (row.content != "<none>") std::ofstream(path) << row.content << "\n";
    ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--database", database_,
                          "--dashboard-token-file", path});
    // A server that accepts its token does not exit, so this row waits for its port instead of for
    // an exit code.
    if (row.exitCode == 0) {
      ASSERT_TRUE(server.WaitForPort()) << server.Log();
      EXPECT_EQ(server.CountLines(row.message), 1u) << server.Log();
      continue;
    }
    const auto exitCode = server.WaitForExit();
    ASSERT_TRUE(exitCode) << server.Log();
    EXPECT_EQ(*exitCode, row.exitCode) << server.Log();
    EXPECT_EQ(server.CountLines(row.message), 1u) << server.Log();
  }
  std::string log;
  EXPECT_EQ(Run({"serve", "--listen", "127.0.0.1:0", "--database", database_, "--sign-in-link-file",
                 dir_ + "/link"},
                &log),
            1);
  EXPECT_NE(log.find("--sign-in-link-file needs a --dashboard-token-file"), std::string::npos)
      << log;
}

TEST_F(DashboardAccessProcessTest, TheTokenCommandWritesAPrivateTokenAndKeepsAnExistingOne) {
  const mode_t umask = ::umask(0);  // the file is 0600 even when the umask would allow more
  const std::string path = dir_ + "/token";
  std::string log;
  // The child inherits the umask of 0 set above. The test's own umask is put back before the first
  // assertion can leave the test, so later files are not created with it.
  const int made = Run({"token", "--output", path}, &log);
  ::umask(umask);
  ASSERT_EQ(made, 0) << log;
  EXPECT_EQ(ModeOf(path), 0600u);
  const std::string token = ReadFile(path);
  EXPECT_TRUE(std::regex_match(token, std::regex("[A-Za-z0-9_-]{43}\n"))) << token;
  // The token's line end is cut off before the search; with it, a token printed in the middle of a
  // line would be missed.
  EXPECT_EQ(log.find(token.substr(0, 43)), std::string::npos) << "the token is not printed";

  EXPECT_EQ(Run({"token", "--output", path}, &log), 1);
  EXPECT_NE(log.find("exists already; --force replaces it"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(path), token) << "an existing token is kept";

  // A link planted where the token goes is not written through.
  const std::string planted = dir_ + "/planted";
  std::ofstream(planted) << "keep\n";
  std::filesystem::create_symlink(planted, dir_ + "/link");
  EXPECT_EQ(Run({"token", "--output", dir_ + "/link"}), 1);
  EXPECT_EQ(ReadFile(planted), "keep\n");

  // The mode is loosened first, so that 0600 after --force can only come from the replacement and
  // not from the file as it was.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(Run({"token", "--output", path, "--force"}, &log), 0) << log;
  const std::string replaced = ReadFile(path);
  EXPECT_NE(replaced, token);
  EXPECT_EQ(ModeOf(path), 0600u) << "the old file's mode is not kept";

  // The server takes the made token: it lets its bearer in and no other.
  auto server = Start({"--dashboard-token-file", path});
  // The header needs the bare 43 characters, because the file's line end would break the request.
  // The server started after the replacement, so the old token must get 401.
  const auto right =
      Exchange("127.0.0.1", port_,
               Get("/api/summary", "Authorization: Bearer " + replaced.substr(0, 43) + "\r\n"));
  const auto old =
      Exchange("127.0.0.1", port_,
               Get("/api/summary", "Authorization: Bearer " + token.substr(0, 43) + "\r\n"));
  ASSERT_TRUE(right && old);
  EXPECT_EQ(right->status, 200);
  EXPECT_EQ(old->status, 401);
}

TEST_F(DashboardAccessProcessTest, ASignInLinkSignsInOnceAndSignOutEndsTheSession) {
  const std::string token(40, 't');
  const std::string linkFile = dir_ + "/sign-in";
  auto server =
      Start({"--dashboard-token-file", WriteToken(token), "--sign-in-link-file", linkFile});
  // The link file must not be read before this line is in the log, which says that it has been
  // written.
  ASSERT_TRUE(server->WaitForLine("sign-in link written to " + linkFile)) << server->Log();
  EXPECT_EQ(ModeOf(linkFile), 0600u);
  const std::string link = ReadFile(linkFile);
  const std::string prefix = "http://127.0.0.1:" + std::to_string(port_);
  // rfind with position 0 looks at the start of the text alone, so this asks whether the link
  // begins with the server's own address.
  ASSERT_EQ(link.rfind(prefix + "/login?once=", 0), 0u) << link;
  EXPECT_EQ(link.find(token), std::string::npos);
  // Takes off the address in front and the line end behind: a file of prefix + "/login?once=X\n"
  // gives "/login?once=X", the target of a request.
  const std::string target = link.substr(prefix.size(), link.size() - prefix.size() - 1);
  EXPECT_EQ(server->Log().find(target), std::string::npos) << "the link is not in the log";

  const auto signedIn = Exchange("127.0.0.1", port_, Get(target));
  ASSERT_TRUE(signedIn);
  EXPECT_EQ(signedIn->status, 303);
  EXPECT_EQ(HeaderValue(*signedIn, "Location"), "/");
  const auto setCookie = HeaderValue(*signedIn, "Set-Cookie");
  ASSERT_TRUE(setCookie) << signedIn->head;
  // A browser sends back the name=value pair alone, so the attributes after the first semicolon
  // are dropped.
  const std::string cookie = "Cookie: " + setCookie->substr(0, setCookie->find(';')) + "\r\n";

  const auto page = Exchange("127.0.0.1", port_, Get("/", cookie));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("action=\"/logout\""), std::string::npos);
  // Sent without the cookie, so the live session cannot be what answers; the link itself has to be
  // used up.
  const auto again = Exchange("127.0.0.1", port_, Get(target));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 401) << "the link serves once";

  const auto out = Exchange(
      "127.0.0.1", port_,
      "POST /logout HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cookie + "Content-Length: 0\r\n\r\n");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 303);
  EXPECT_EQ(HeaderValue(*out, "Location"), "/login");
  // The client still sends the same cookie, so the 401 shows that the session ended on the server
  // and not merely in the browser.
  const auto after = Exchange("127.0.0.1", port_, Get("/api/summary", cookie));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 401) << "signed out";
}

TEST_F(DashboardAccessProcessTest, TheDashboardAnswersOnlyToItsHostNames) {
  const std::string token(40, 'h');
  auto server = Start({"--dashboard-token-file", WriteToken(token), "--dashboard-host",
                       "stats.example.com,localhost"});
  const std::string bearer = "Authorization: Bearer " + token + "\r\n";
  const struct {
    const char* host;
    int status;
  } rows[] = {{"stats.example.com", 200},
              {"STATS.example.com:8443", 200},
              {"localhost:8080", 200},
              {"127.0.0.1", 421},
              {"rebound.example.net", 421}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.host);
    const auto response = Exchange(
        "127.0.0.1", port_,
        "GET /api/summary HTTP/1.1\r\nHost: " + std::string(row.host) + "\r\n" + bearer + "\r\n");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, row.status);
  }
  const auto report = Exchange("127.0.0.1", port_, ProgramRequest("P", "Unstable", "Windows 7"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->status, 200) << "the ingest URL takes any Host";
}

TEST_F(DashboardAccessProcessTest, VersionAndRangeErrorsSpeakPlainly) {
  {
    // The server lives for this block alone; the database it leaves behind is what the version
    // query reads.
    auto server = Start({});  // creates the database at the binary's newest schema
  }
  const auto [versionCode, version] = RunServerCommand("--version");
  EXPECT_EQ(versionCode, 0);
  ASSERT_FALSE(version.empty());
  std::smatch match;
  ASSERT_TRUE(
      std::regex_match(version, match,
                       std::regex("uninstall-stats [0-9]+\\.[0-9]+\\.[0-9]+ \\(schema version "
                                  "([0-9]+)\\)\n")))
      << version;
  // The schema version the binary prints must be the newest one recorded in the database it
  // created.
  EXPECT_EQ(std::stoll(match[1]),
            QueryNumber(database_, "SELECT max(version) FROM schema_version"));

  const struct {
    std::vector<std::string> args;
    const char* message;
  } rows[] = {
      {{"serve", "--retain-days", "0"},
       "--retain-days: must be a whole number from 1 to 36500, not 0"},
      {{"serve", "--threads", "0"}, "--threads: must be a whole number from 1 to 1024, not 0"},
      {{"serve", "--header-timeout", "1e999"},
       "--header-timeout: must be a number from 0.001 to 86400, not 1e999"},
      {{"serve", "--session-days", "x"},
       "--session-days: must be a whole number from 1 to 3650, not x"},
      {{"generate", "--days", "36501"},
       "--days: must be a whole number from 1 to 36500, not 36501"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    std::string log;
    EXPECT_NE(Run(row.args, &log), 0);
    EXPECT_NE(log.find(row.message), std::string::npos) << log;
    // The largest double written out in full has 309 digits, so a message that spelled it as a
    // limit could not stay below 300 characters.
    EXPECT_LT(log.size(), 300u) << "no number of hundreds of digits: " << log;
  }
}

}  // namespace
}  // namespace stats
