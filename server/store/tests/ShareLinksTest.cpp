/*
 * Tests when a share link is valid, and how links are stored, found, listed and revoked. The
 * validity test needs no database; the fixture's test runs once for each backend, on a database
 * that OpenReportStore has migrated before OpenShareLinks opens it.
 */
#include <gtest/gtest.h>

#include "ReportStore.h"
#include "ShareLinks.h"
#include "StoreTestSupport.h"

namespace stats {
namespace {

class ShareLinksTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip in the base SetUp returns only from that function; without this check the lines below
    // would still run.
    if (IsSkipped()) return;
    OpenReportStore(database_, backend_->Options());  // migrates
    links_ = OpenShareLinks(database_);
  }

  std::unique_ptr<ShareLinks> links_;
};

TEST(ShareLinkValidTest, BeforeItsExpiryAndUnrevoked) {
  ShareLink link;
  link.expiresAtMs = 1000;
  ShareLink revoked = link;
  revoked.revokedAtMs = 10;
  // The expiry itself is already too late: with 1000, 999 is valid and 1000 is not. The revoked
  // row asks at 5, before the revocation at 10, and is still refused.
  const struct {
    const char* name;
    const ShareLink& link;
    std::int64_t now;
    bool valid;
  } rows[] = {
      {"before its expiry", link, 999, true},
      {"at its expiry", link, 1000, false},
      {"after it", link, 5000, false},
      {"revoked, before its expiry", revoked, 5, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ShareLinkValid(row.link, row.now), row.valid);
  }
  // FIPS 180-4's example "abc".
  EXPECT_EQ(ShareTokenHash("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A link is found by its token's hash only, revoked once, and the table holds no token.
TEST_P(ShareLinksTest, FindsByHashListsNewestFirstAndRevokesOnce) {
  const std::string token = "a-token-of-43-characters-aaaaaaaaaaaaaaaaaa";
  // The older link goes in first, so a list in insertion order would fail the checks below.
  links_->Add({"old", ShareTokenHash("older token"), "Other", 1, 100, std::nullopt});
  links_->Add({"abc123", ShareTokenHash(token), "Velmora", 5, 1000, std::nullopt});
  const auto found = links_->FindByHash(ShareTokenHash(token));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "abc123");
  EXPECT_EQ(found->product, "Velmora");
  EXPECT_EQ(found->expiresAtMs, 1000);
  EXPECT_FALSE(found->revokedAtMs);
  EXPECT_FALSE(links_->FindByHash(ShareTokenHash("not a token")));
  EXPECT_FALSE(links_->FindByHash(token));  // the token itself is not a key

  const auto listed = links_->List();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, "abc123");
  EXPECT_EQ(listed[1].id, "old");

  EXPECT_TRUE(links_->Revoke("abc123", 50));
  // The second call must leave the first time in place: 50 is read back below, not 60.
  EXPECT_FALSE(links_->Revoke("abc123", 60));
  EXPECT_FALSE(links_->Revoke("nothing", 60));
  // Another connection, as the server beside the command, sees the revocation.
  EXPECT_EQ(OpenShareLinks(database_)->FindByHash(ShareTokenHash(token))->revokedAtMs, 50);
  // Both tokens contain "token", which a hex digest cannot, so a match would mean that a token was
  // stored unhashed.
  EXPECT_EQ(backend_->Query("SELECT COUNT(*) FROM share_links WHERE token_hash LIKE '%token%'")
                .at(0)
                .at(0),
            "0");
}

INSTANTIATE_TEST_SUITE_P(Backends, ShareLinksTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

}  // namespace
}  // namespace stats
