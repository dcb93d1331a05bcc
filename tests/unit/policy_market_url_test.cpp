#include <gtest/gtest.h>

#include <string>

#include "deployment_config.h"
#include "policy/market_url.h"
#include "url/parsed_url.h"

namespace quill::policy {
namespace {

const std::string kOrigin = "https://" + std::string(deployment::kMarketHost);

struct UrlCase {
  std::string url;
  bool allowed;
};

void PrintTo(const UrlCase& c, std::ostream* out) { *out << c.url; }

bool allowed(const std::string& text) {
  const auto url = parse_url(text);
  return url && is_allowed_market_url(*url);
}

class MarketPathTest : public testing::TestWithParam<UrlCase> {};

TEST_P(MarketPathTest, OnMarketOrigin) {
  EXPECT_EQ(allowed(kOrigin + GetParam().url), GetParam().allowed) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, MarketPathTest,
    testing::Values(UrlCase{"/market", true}, UrlCase{"/market2", true},
                    UrlCase{"/quillmarket2", true}, UrlCase{"/market/profile", true},
                    UrlCase{"/market2/delete-account", true},
                    UrlCase{"/quillmarket2/inventory", true}, UrlCase{"/market/", true},
                    UrlCase{"/market//", true}, UrlCase{"/", false}, UrlCase{"//market", false},
                    UrlCase{"/Market", false}, UrlCase{"/market/Inventory", false},
                    UrlCase{"/marketplace", false}, UrlCase{"/market/settings", false},
                    UrlCase{"/market/u/", false}, UrlCase{"/market/u/@Name_1-x", true},
                    UrlCase{"/market/u/a%40b", false}, UrlCase{"/market/u/a/b", false},
                    UrlCase{"/market/packs/base-set-2", true}, UrlCase{"/market/packs/Base", false},
                    UrlCase{"/market/packs/a_b", false}, UrlCase{"/market/packs", false},
                    UrlCase{"/market/card/foil-7/1", true},
                    UrlCase{"/market/card/foil-7/" + std::string(77, '9') + "1", true},
                    UrlCase{"/market/card/foil-7/0", false},
                    UrlCase{"/market/card/foil-7/01", false},
                    UrlCase{"/market/card/foil-7/" + std::string(79, '1'), false},
                    UrlCase{"/market/card/foil-7/1a", false}, UrlCase{"/market/card/Foil/1", false},
                    UrlCase{"/market/card//1", false}, UrlCase{"/market/card/foil-7/1/x", false},
                    UrlCase{"/market/inventory/x", false}, UrlCase{"/market?x=1#top", true},
                    UrlCase{"/market/profile?%zz", true}, UrlCase{"/market/u/a%zz", false},
                    UrlCase{"/market/u/a%41b", false}, UrlCase{"/market%2Fprofile", false},
                    UrlCase{"/market/%2e", false}, UrlCase{"/market#../..", true},
                    UrlCase{"/settings?/market", false}, UrlCase{"/x#/market", false}));

class MarketOriginTest : public testing::TestWithParam<UrlCase> {};

TEST_P(MarketOriginTest, OnRouteMarket) {
  EXPECT_EQ(allowed(GetParam().url), GetParam().allowed) << GetParam().url;
}

const std::string kHost(deployment::kMarketHost);

INSTANTIATE_TEST_SUITE_P(Origins, MarketOriginTest,
                         testing::Values(UrlCase{"https://" + kHost + "/market", true},
                                         UrlCase{"http://" + kHost + "/market", false},
                                         UrlCase{"wss://" + kHost + "/market", false},
                                         UrlCase{"https://" + kHost + ":8443/market", false},
                                         UrlCase{"https://" + kHost + ":0/market", false},
                                         UrlCase{"https://user@" + kHost + "/market", false},
                                         UrlCase{"https://user:pw@" + kHost + "/market", false},
                                         UrlCase{"https://:pw@" + kHost + "/market", false},
                                         UrlCase{"https://sub." + kHost + "/market", false},
                                         UrlCase{"https://" + kHost + ".evil.test/market", false},
                                         UrlCase{"https://other.test/market", false},
                                         UrlCase{"https://" + kHost + ";x/market", false},
                                         UrlCase{"/market", false}, UrlCase{"not a url", false}));

TEST(RouteSegmentChar, AcceptsTheHandleClassOnly) {
  EXPECT_TRUE(is_route_segment_char(""));
  EXPECT_TRUE(is_route_segment_char("azAZ09_@-"));
  for (const char* text : {"a.b", "a%40", "a b", "a/b", "\xc3\xa9"}) {
    EXPECT_FALSE(is_route_segment_char(text)) << text;
  }
}

TEST(ParseUrl, KeepsEveryPartEncoded) {
  const auto url = parse_url("https://u%40:p%3a@example.test:8080/a%2Fb/%2e%41%zz?q=%zz&x#f%zz#g");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, "example.test");
  EXPECT_EQ(url->port, 8080);
  EXPECT_EQ(url->username, "u%40");
  EXPECT_EQ(url->password, "p%3a");
  EXPECT_EQ(url->path, "/a%2Fb/%2e%41%zz");
  EXPECT_EQ(url->query, "q=%zz&x");
  EXPECT_EQ(url->fragment, "f%zz#g");
}

TEST(ParseUrl, TellsAbsentPartsFromEmptyOnes) {
  const auto bare = parse_url("https://example.test/");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->port);
  EXPECT_FALSE(bare->password);
  EXPECT_FALSE(bare->query);
  EXPECT_FALSE(bare->fragment);
  const auto empty = parse_url("https://:@example.test/?#");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->password, "");
  EXPECT_EQ(empty->query, "");
  EXPECT_EQ(empty->fragment, "");
}

}  // namespace
}  // namespace quill::policy
