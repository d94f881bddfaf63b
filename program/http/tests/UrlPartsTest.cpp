#include <gtest/gtest.h>

#include <string>

#include "UrlParts.h"

namespace {

// Fields a URL does not carry keep what the client had; these rows start from a client that had
// the values below, so that "kept" and "written" can be told apart.
const char kOldUser[] = "old-user";
const char kOldPassword[] = "old-password";
const int kOldPort = 81;

struct UrlCase {
  std::string url;
  std::string host;
  int port;
  std::string path;
  std::string userName;
  std::string password;
};

TEST(ParseUrl, SplitsHostPortPathAndUserPartFromTheAuthority) {
  const std::string kU = kOldUser;
  const std::string kP = kOldPassword;
  const UrlCase cases[] = {
      // Scheme in any case, or none.
      {"http://192.0.2.7", "192.0.2.7", kOldPort, "/", kU, kP},
      {"http://192.0.2.7/x", "192.0.2.7", kOldPort, "/x", kU, kP},
      {"hTTp://192.0.2.7/x", "192.0.2.7", kOldPort, "/x", kU, kP},
      {"HTTP://192.0.2.7/x", "192.0.2.7", kOldPort, "/x", kU, kP},
      {"192.0.2.7/x", "192.0.2.7", kOldPort, "/x", kU, kP},
      {"stats.example.com", "stats.example.com", kOldPort, "/", kU, kP},
      {"", "", kOldPort, "/", kU, kP},
      // Port with and without a path; the query stays in the path as it is.
      {"http://192.0.2.7:8080", "192.0.2.7", 8080, "/", kU, kP},
      {"http://192.0.2.7:8080/a?b=c", "192.0.2.7", 8080, "/a?b=c", kU, kP},
      {"HTTP://192.0.2.7:8080/a/b?c=d", "192.0.2.7", 8080, "/a/b?c=d", kU, kP},
      {"127.0.0.1:8080/stat/uninstall.php?prj=A+B", "127.0.0.1", 8080,
       "/stat/uninstall.php?prj=A+B", kU, kP},
      // Port texts the socket will not take are still the client's Port.
      {"http://h:0/x", "h", 0, "/x", kU, kP},
      {"http://h:-5/x", "h", -5, "/x", kU, kP},
      {"http://h:+8080/x", "h", 8080, "/x", kU, kP},
      {"http://h:65536/x", "h", 65536, "/x", kU, kP},
      {"http://h:99999", "h", 99999, "/", kU, kP},
      {"http://h:abc/x", "h", 0, "/x", kU, kP},
      {"http://h:80x/y", "h", 80, "/y", kU, kP},
      {"http://h::8080/x", "h", 8080, "/x", kU, kP},
      {"http://h:/x", "h", 0, "/x", kU, kP},
      {"http://h:", "h:", kOldPort, "/", kU, kP},
      // 2^32 + 80: no overflow check, the number wraps as a 32-bit one.
      {"http://h:4294967376/", "h", 80, "/", kU, kP},
      // Another scheme is not known: "https" is the host and "//..." its port text.
      {"https://192.0.2.7/x", "https", 0, "//192.0.2.7/x", kU, kP},
      // User with and without a password; a second ":" cuts the password.
      {"http://ann:secret@192.0.2.7/x", "192.0.2.7", kOldPort, "/x", "ann", "secret"},
      {"http://ann@192.0.2.7/x", "192.0.2.7", kOldPort, "/x", "ann", ""},
      {"http://ann:se:cret@192.0.2.7:8080/x", "192.0.2.7", 8080, "/x", "ann", "se"},
      {"http://ann:secret@192.0.2.7", "192.0.2.7", kOldPort, "/", "ann", "secret"},
      {"http://a@b@c/x", "b", kOldPort, "/x", "a", ""},
      // An "@" or ":" after the first "/" belongs to the path or the query.
      {"http://192.0.2.7/x@y", "192.0.2.7", kOldPort, "/x@y", kU, kP},
      {"http://192.0.2.7/x:8/y", "192.0.2.7", kOldPort, "/x:8/y", kU, kP},
      {"http://192.0.2.7:8080/a?mail=ann@example.org&t=1:2", "192.0.2.7", 8080,
       "/a?mail=ann@example.org&t=1:2", kU, kP},
      {"http://u:p@192.0.2.7/a@b:c", "192.0.2.7", kOldPort, "/a@b:c", "u", "p"},
      {"192.0.2.7/?reason=Other%3a+mail+me+at+ann@example.org&os=Windows+XP", "192.0.2.7", kOldPort,
       "/?reason=Other%3a+mail+me+at+ann@example.org&os=Windows+XP", kU, kP},
      {"http://127.0.0.1:8080/stat/uninstall.php?prj=X&reason=Other%3a+mail+me+at+"
       "ann@example.org&os=Windows+XP",
       "127.0.0.1", 8080,
       "/stat/uninstall.php?prj=X&reason=Other%3a+mail+me+at+ann@example.org&os=Windows+XP", kU,
       kP},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE("url \"" + c.url + "\"");
    UrlParts parts;
    parts.UserName = kOldUser;
    parts.Password = kOldPassword;
    parts.Port = kOldPort;
    ParseUrl(c.url, parts);
    EXPECT_EQ(parts.Host, c.host);
    EXPECT_EQ(parts.Port, c.port);
    EXPECT_EQ(parts.Path, c.path);
    EXPECT_EQ(parts.UserName, c.userName);
    EXPECT_EQ(parts.Password, c.password);
  }
}

TEST(ParseUrl, NewPartsHavePortEightyAndNoUser) {
  UrlParts parts;
  ParseUrl("http://192.0.2.7/", parts);
  EXPECT_EQ(parts.Port, 80);
  EXPECT_EQ(parts.UserName, "");
  EXPECT_EQ(parts.Password, "");
}

}  // namespace
