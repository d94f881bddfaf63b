#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LeadingInteger.h"
#include "RequestText.h"

namespace {

struct RequestCase {
  std::string method, path, host, userName, password;
  std::vector<std::string> items;
};

TEST(RequestItems, AreTheRequestLinesOnePerSend) {
  const RequestCase cases[] = {
      {"GET",
       "/a/b?c=d",
       "192.0.2.7",
       "",
       "",
       {"GET /a/b?c=d HTTP/1.1\r\n", "User-Agent: KOL-HTTP\r\n", "Host: 192.0.2.7\r\n", "\r\n"}},
      {"GET",
       "/",
       "stats.example.com",
       "Aladdin",
       "open sesame",
       {"GET / HTTP/1.1\r\n", "User-Agent: KOL-HTTP\r\n", "Host: stats.example.com\r\n",
        "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n", "\r\n"}},
      // A user name without a password still sends the ":".
      {"GET",
       "/x",
       "h",
       "ann",
       "",
       {"GET /x HTTP/1.1\r\n", "User-Agent: KOL-HTTP\r\n", "Host: h\r\n",
        "Authorization: Basic YW5uOg==\r\n", "\r\n"}},
      // A password without a user name sends no authorization.
      {"GET",
       "/x",
       "h",
       "",
       "secret",
       {"GET /x HTTP/1.1\r\n", "User-Agent: KOL-HTTP\r\n", "Host: h\r\n", "\r\n"}},
      {"HEAD",
       "/",
       "h",
       "",
       "",
       {"HEAD / HTTP/1.1\r\n", "User-Agent: KOL-HTTP\r\n", "Host: h\r\n", "\r\n"}},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " to " + c.host + " as \"" + c.userName + "\"");
    EXPECT_EQ(RequestItems(c.method, c.path, c.host, c.userName, c.password), c.items);
  }
}

struct NumberCase {
  std::string text;
  int value;
};

TEST(LeadingInteger, ReadsAnOptionalSignAndDigitsUpToTheFirstOtherByte) {
  const NumberCase cases[] = {
      {"", 0},
      {"200", 200},
      {"200 OK", 200},
      {"404x", 404},
      {"+8080", 8080},
      {"-5", -5},
      {"-", 0},
      {"+", 0},
      {" 80", 0},
      {"abc", 0},
      {"0", 0},
      {"00042", 42},
      {"65536", 65536},
      {"2147483647", 2147483647},
      // No overflow check: the value wraps around modulo 2^32.
      {"2147483648", -2147483647 - 1},
      {"4294967376", 80},
      {"-4294967295", 1},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(LeadingInteger(c.text), c.value);
  }
}

}  // namespace
