#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "deployment_config.h"
#include "policy/caller_guards.h"

namespace quill::policy {
namespace {

const std::string kMarketUrl = "https://" + std::string(deployment::kMarketHost) + "/market/u/x";
const WalletError kNotLocalWallet =
    invalid_params_error("Only the local wallet may use this command.");

struct GuardCase {
  std::string label;
  std::optional<std::string> url;
  std::optional<WalletError> error;  // nothing when the guard passes
};

void PrintTo(const GuardCase& c, std::ostream* out) {
  *out << c.label << " " << c.url.value_or("(unreadable)");
}

void expect_guard(const Result<void, WalletError>& result, const GuardCase& c) {
  if (c.error) {
    ASSERT_FALSE(result.ok()) << c.label << " " << c.url.value_or("(unreadable)");
    EXPECT_EQ(result.error(), *c.error);
  } else {
    EXPECT_TRUE(result.ok()) << c.label << " " << c.url.value_or("(unreadable)");
  }
}

class MarketPageGuardTest : public testing::TestWithParam<GuardCase> {};

TEST_P(MarketPageGuardTest, Decides) {
  const GuardCase& c = GetParam();
  expect_guard(require_market_page(FixedCallingView(c.label, c.url)), c);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, MarketPageGuardTest,
    testing::Values(GuardCase{"market", kMarketUrl, std::nullopt},
                    GuardCase{"market", std::nullopt, wallet_cancelled_error()},
                    GuardCase{"market",
                              "https://" + std::string(deployment::kMarketHost) + "/settings",
                              wallet_cancelled_error()},
                    GuardCase{"market", "about:blank", wallet_cancelled_error()},
                    GuardCase{"wallet", kMarketUrl, wallet_cancelled_error()},
                    GuardCase{"updater", kMarketUrl, wallet_cancelled_error()}));

class LocalWalletGuardTest : public testing::TestWithParam<GuardCase> {};

TEST_P(LocalWalletGuardTest, Decides) {
  const GuardCase& c = GetParam();
  expect_guard(require_local_wallet(FixedCallingView(c.label, c.url)), c);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, LocalWalletGuardTest,
    testing::Values(GuardCase{"wallet", "quill://localhost/wallet.html", std::nullopt},
                    GuardCase{"wallet", "http://localhost/wallet.html", std::nullopt},
                    GuardCase{"wallet", "https://localhost:1430/wallet.html?x#y", std::nullopt},
                    GuardCase{"wallet", "quill://localhost/index.html", kNotLocalWallet},
                    GuardCase{"wallet", "quill://localhost/wallet.html/", kNotLocalWallet},
                    GuardCase{"wallet", "quill://localhost/updater.html", kNotLocalWallet},
                    GuardCase{"wallet", "file://localhost/wallet.html", kNotLocalWallet},
                    GuardCase{"wallet", "https://evil.test/wallet.html", kNotLocalWallet},
                    GuardCase{"wallet", kMarketUrl, kNotLocalWallet},
                    GuardCase{"market", "quill://localhost/wallet.html", kNotLocalWallet},
                    GuardCase{"wallet", std::nullopt, wallet_cancelled_error()},
                    GuardCase{"market", std::nullopt, wallet_cancelled_error()}));

}  // namespace
}  // namespace quill::policy
