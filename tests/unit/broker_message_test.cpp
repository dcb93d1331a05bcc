/*
 * Checks three pure pieces of the wallet broker: the compact JSON text of a wallet message, the
 * allow-list that maps a method name to its action, and the rule that keeps the wallet view on its
 * local page.
 */
#include <string>
#include <vector>

#include "broker/wallet_message.h"
#include "broker/wallet_popover.h"
#include "broker/wallet_request.h"
#include "support/broker_fakes.h"

namespace quill::broker::testing {
namespace {

using json = nlohmann::ordered_json;

TEST(WalletMessage, WireFormIsCompactWithMembersInOrder) {
  // The params are parsed from spaced JSON, so the expected text shows that output drops
  // whitespace and keeps the members in the order id, epoch, method, params.
  WalletMessage message{7, 2, "eth_call", json::parse(R"([ {"to": "0x01"}, "latest" ])")};
  EXPECT_EQ(*wallet_message_text(message),
            R"({"id":7,"epoch":2,"method":"eth_call","params":[{"to":"0x01"},"latest"]})");
  // A cancellation message carries only its epoch; its id is 0 and its params an empty array.
  EXPECT_EQ(*wallet_message_text(cancel_message(12)),
            R"({"id":0,"epoch":12,"method":"cancel","params":[]})");
  WalletMessage escaped{1, 0, "a\"b", json::array({"\xc3\xa9"})};
  EXPECT_EQ(*wallet_message_text(escaped),
            "{\"id\":1,\"epoch\":0,\"method\":\"a\\\"b\",\"params\":[\"\xc3\xa9\"]}");
}

// Each of the 31 names listed here must map to an action; the result is tested as a truth value,
// present or absent.
TEST(WalletMethods, AllowListHas31ExactNames) {
  const std::vector<std::string> names = {"eth_chainId",
                                          "net_version",
                                          "quill_haptic",
                                          "quill_navigate",
                                          "quill_disconnect",
                                          "eth_requestAccounts",
                                          "quill_openWallet",
                                          "eth_accounts",
                                          "wallet_switchEthereumChain",
                                          "wallet_addEthereumChain",
                                          "personal_sign",
                                          "eth_signTypedData",
                                          "eth_signTypedData_v4",
                                          "eth_sendTransaction",
                                          "quill_transactionSaved",
                                          "quill_transactionJournal",
                                          "quill_recoverTransaction",
                                          "eth_call",
                                          "eth_estimateGas",
                                          "eth_blockNumber",
                                          "eth_getBalance",
                                          "eth_getCode",
                                          "eth_getLogs",
                                          "eth_gasPrice",
                                          "eth_maxPriorityFeePerGas",
                                          "eth_feeHistory",
                                          "eth_getBlockByHash",
                                          "eth_getBlockByNumber",
                                          "eth_getTransactionCount",
                                          "eth_getTransactionByHash",
                                          "eth_getTransactionReceipt"};
  for (const auto& name : names) EXPECT_TRUE(wallet_method_action(name)) << name;
  // Near misses must all be refused: an unlisted method, other letter case, a trailing space and
  // the empty name, so matching is exact and case-sensitive.
  for (const char* name : {"eth_sign", "Eth_chainId", "eth_chainid", "eth_chainId ", ""}) {
    EXPECT_FALSE(wallet_method_action(name)) << name;
  }
  // The two methods that open the wallet get the long forwarding action, the one whose time-out
  // the relay tests set through the third RelayTimeouts field.
  EXPECT_EQ(wallet_method_action("eth_requestAccounts"), MethodAction::kForwardLong);
  EXPECT_EQ(wallet_method_action("quill_openWallet"), MethodAction::kForwardLong);
}

TEST(WalletNavigation, StaysOnTheLocalWalletPage) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // Only the localhost host with the path /wallet.html passes, under quill or http, and a query or
  // fragment does not matter; another page on localhost, another host or about:blank is refused.
  for (const auto& c : std::vector<Case>{
           {"quill://localhost/wallet.html", true},
           {"http://localhost/wallet.html", true},
           {"quill://localhost/wallet.html?x=1#top", true},
           {"quill://localhost/index.html", false},
           {"quill://localhost/updater.html", false},
           {"https://127.0.0.11/wallet.html", false},
           {"https://example.com/wallet.html", false},
           {"about:blank", false},
       }) {
    EXPECT_EQ(wallet_on_navigation(c.url), c.allowed) << c.url;
  }
}

}  // namespace
}  // namespace quill::broker::testing
