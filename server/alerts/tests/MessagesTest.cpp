/*
 * Checks the texts that leave the server: the webhook's JSON, the mail and the digest in its two
 * forms, along with the address check and the URL form used in logs. The finding from
 * `RisingUnstable` serves both the JSON and the digest test, so its figures return in their
 * expected sentences. Expected strings are written out in full, so a change of wording or rounding
 * in the messages has to be made here too.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CurlTransport.h"
#include "Digest.h"
#include "FindingMessage.h"
#include "MailMessage.h"
#include "UtcDay.h"

namespace stats {
namespace {

// Each row holds a reason, its recent count and its count before. The totals are 212 + 472 = 684
// and 400 + 1822 = 2222, so reason 0 goes from 400 / 2222 = 18 % to 212 / 684 = 31 %. Reason 1
// falls, and `at(0)` throws if no rise is found.
Finding RisingUnstable() {
  return FindRises("Velmora Studio", DaysEndingOn(*ParseUtcDay("2026-12-31")),
                   {{0, 212, 400}, {1, 472, 1822}})
      .at(0);
}

TEST(MessagesTest, TheWebhookBodyCarriesTheFindingAndTheLink) {
  const nlohmann::json body =
      nlohmann::json::parse(FindingJson(RisingUnstable(), "https://stats.example.com/"));
  EXPECT_EQ(body["product"], "Velmora Studio");
  EXPECT_EQ(body["reason"], "Unstable");
  EXPECT_EQ(body["reason_number"], 0);
  EXPECT_EQ(body["sentence"],
            "Velmora Studio: *Unstable* rose from 18 % to 31 % in the last 7 "
            "days (212 of 684 reports)");
  EXPECT_EQ(body["recent"]["first_day"], "2026-12-25");
  EXPECT_EQ(body["recent"]["last_day"], "2026-12-31");
  EXPECT_EQ(body["recent"]["reports"], 684);
  EXPECT_EQ(body["recent"]["of_reason"], 212);
  EXPECT_NEAR(body["recent"]["share"].get<double>(), 212.0 / 684, 1e-12);
  // The period before is the 28 days that end right before the recent 7, so the two never share a
  // report.
  EXPECT_EQ(body["before"]["first_day"], "2026-11-27");
  EXPECT_EQ(body["before"]["last_day"], "2026-12-24");
  EXPECT_EQ(body["before"]["reports"], 2222);
  EXPECT_EQ(body["before"]["of_reason"], 400);
  EXPECT_LT(body["p_value"].get<double>(), 0.01);
  // The base URL's own slash is not doubled, and the blank in the product name becomes %20.
  EXPECT_EQ(body["link"], "https://stats.example.com/?product=Velmora%20Studio&period=7");
}

TEST(MessagesTest, TheMailHoldsBothPartsInBase64BetweenItsBoundaries) {
  MailParts parts;
  parts.from = "stats@example.com";
  parts.to = {"maker@example.com", "second@example.com"};
  parts.subject = "Uninstall statistics";
  parts.text = "Plain: медленно";
  parts.html = "<p>HTML</p>";
  parts.dateMs = 1798704000000;  // 2026-12-31 08:00 UTC
  parts.boundaryToken = "abc123";
  const std::string mail = MailMessage(parts);
  EXPECT_NE(mail.find("From: stats@example.com\r\nTo: maker@example.com, second@example.com\r\n"
                      "Subject: Uninstall statistics\r\nDate: Thu, 31 Dec 2026 08:00:00 GMT\r\n"),
            std::string::npos);
  // The second boundary follows the encoded text directly, because `MimeBase64` ends its last line
  // with CRLF itself.
  EXPECT_NE(mail.find("Content-Type: multipart/alternative; boundary=\"=_abc123\"\r\n\r\n"
                      "--=_abc123\r\nContent-Type: text/plain; charset=utf-8\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\n" +
                      MimeBase64(parts.text) + "--=_abc123\r\nContent-Type: text/html"),
            std::string::npos);
  // The closing boundary has two more hyphens at its end; with CRLF it is 14 characters long.
  EXPECT_EQ(mail.substr(mail.size() - 14), "--=_abc123--\r\n");
  // The mail begins with "From", so the first LF is not at index 0 and `at - 1` stays in range.
  for (std::size_t at = mail.find('\n'); at != std::string::npos; at = mail.find('\n', at + 1)) {
    ASSERT_EQ(mail[at - 1], '\r') << "a bare LF at " << at;
  }
}

// Both parts carry the same figures; what a sender controls (product codes, typed texts) is
// escaped in the HTML and kept to one line in the text.
TEST(MessagesTest, TheDigestSaysTheSameInTextAndHtml) {
  DigestContent digest;
  digest.week = {*ParseUtcDay("2026-12-21"), *ParseUtcDay("2026-12-27")};
  digest.reports = 700;
  digest.productsInAll = 2;
  // The expected percentages come from here: 684 against 610 is +12 %, 212 of 684 is 31 %, and 100
  // of 684 is 14.6 %, shown as 15 %.
  digest.products.push_back({ProductTotal{"<b>Velmora</b>", 684, 610}, {{0, 212}, {4, 100}}});
  digest.findings.push_back(RisingUnstable());
  // The line break in the typed text has to come out as a blank, or a sender could add lines of
  // their own to the plain-text digest.
  digest.texts.push_back(TypedText{"<b>Velmora</b>", 0, "Windows XP", "slow\n<i>really</i>", 3, 1});
  digest.dashboardUrl = "https://stats.example.com/";
  const std::string text = DigestText(digest);
  const std::string html = DigestHtml(digest);
  EXPECT_EQ(DigestSubject(digest), "Uninstall statistics, 2026-12-21 to 2026-12-27");
  for (const char* line :
       {"700 reports of 2 products this week.\n",
        "\n<b>Velmora</b>: 684 reports (+12 % against the week before)\n  Unstable 31 %, Too "
        "expensive 15 %\n",
        "  Velmora Studio: *Unstable* rose from 18 % to 31 % in the last 7 days (212 of 684 "
        "reports)\n",
        "  \"slow <i>really</i>\" (<b>Velmora</b>, 3 reports)\n",
        "\nThe dashboard: https://stats.example.com/\n"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(text.find(line), std::string::npos) << text;
  }
  // The product name is escaped in two ways: percent-encoded inside the link, as entities where it
  // is shown. The & between the link's parameters is an entity as well.
  for (const char* part :
       {"<td><a href=\"https://stats.example.com/?product=%3Cb%3EVelmora%3C%2Fb%3E&amp;period=7\">"
        "&lt;b&gt;Velmora&lt;/b&gt;</a></td><td>684 reports (+12 % against the week before)</td>"
        "<td>Unstable 31 %, Too expensive 15 %</td>",
        "<li>Velmora Studio: <em>Unstable</em> rose from 18 % to 31 % in the last 7 days (212 of "
        "684 reports)</li>",
        "\u201cslow &lt;i&gt;really&lt;/i&gt;\u201d (&lt;b&gt;Velmora&lt;/b&gt;, 3 reports)",
        "<a href=\"https://stats.example.com/\">The dashboard</a>"}) {
    SCOPED_TRACE(part);
    EXPECT_NE(html.find(part), std::string::npos) << html;
  }
  // The digest's own markup has to do without this tag, as the test takes one anywhere for an
  // unescaped product name.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST(MessagesTest, Base64InLinesOf76) {
  struct Row {
    std::string bytes, expected;
  };
  // One, two and three bytes cover the three ways a group can end: two padding signs, one, or
  // none. For "f", 0x66 splits into 25 (Z) and 32 (g).
  const Row rows[] = {
      {"", ""},
      {"f", "Zg==\r\n"},
      {"fo", "Zm8=\r\n"},
      {"foo", "Zm9v\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(MimeBase64(row.bytes), row.expected);
  }
  // 57 bytes fill one line of 76 characters; the 58th begins the next.
  const std::string lines = MimeBase64(std::string(58, 'a'));
  EXPECT_EQ(lines.find("\r\n"), 76u);
  // The first line's CRLF takes 76 and 77, so the second line starts at 78.
  EXPECT_EQ(lines.substr(78), "YQ==\r\n");
}

TEST(MessagesTest, OnlyPlainAddressesAndUrlsWithoutTheirSecrets) {
  struct Row {
    const char* address;
    bool plain;
  };
  const Row rows[] = {
      {"maker@example.com", true},
      {"a.b+c@mail.example", true},
      {"no-at.example.com", false},
      {"@example.com", false},
      {"maker@", false},
      {"a@b@c", false},
      {"maker@example.com\r\nBcc: x@y", false},
      {"Maker <m@example.com>", false},
      {"a@b,c@d", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    EXPECT_EQ(IsPlainMailAddress(row.address), row.plain);
  }
  // A webhook's path can hold its key, so an ellipsis replaces it. A URL without a path stays
  // whole, and a user and password are cut while the port remains.
  EXPECT_EQ(UrlForLog("https://hooks.example.com/services/T0/B0/SECRET"),
            "https://hooks.example.com/\u2026");
  EXPECT_EQ(UrlForLog("http://127.0.0.1:9000"), "http://127.0.0.1:9000");
  EXPECT_EQ(UrlForLog("smtp://user:pw@mail.example:587"), "smtp://mail.example:587");
}

}  // namespace
}  // namespace stats
