/*
 * Tests the grants from config::command_grants through grants_allow, longest_call_for_view and the
 * refusal message. A call is allowed only when its command, its web view label and its page URL
 * all match one grant; market URLs must be https on the market host's default port with no user
 * info.
 */
#include <gtest/gtest.h>

#include "deployment_config.h"
#include "main/compiled_context.h"
#include "shell/grants.h"

namespace quill {
namespace {

struct GrantCase {
  const char* command;
  const char* label;
  std::string url;
  bool allowed;
};

// Builds an https URL on the deployment's market host, so cases vary only the path.
std::string market(const char* path) {
  return "https://" + std::string(deployment::kMarketHost) + path;
}

TEST(CommandGrants, AllowOnlyTheNamedViewOnItsPages) {
  const auto grants = config::command_grants();
  // Cases try each command from its own view and from wrong ones, and vary the market URL's
  // scheme, port, user info, host and path.
  const std::vector<GrantCase> cases = {
      {"wallet_request", "market", market("/market"), true},
      {"wallet_request", "market", market("/market2/inventory?x=1#y"), true},
      {"desktop_metrics", "market", market("/quillmarket2"), true},
      // The prefix pattern admits more than the market routes; the command guards narrow it.
      {"wallet_request", "market", market("/marketplace"), true},
      {"wallet_request", "market", market("/elsewhere"), false},
      {"wallet_request", "market", market("/"), false},
      {"wallet_request", "market", "http://" + std::string(deployment::kMarketHost) + "/market",
       false},
      {"wallet_request", "market",
       "https://" + std::string(deployment::kMarketHost) + ":8443/market", false},
      {"wallet_request", "market",
       "https://user@" + std::string(deployment::kMarketHost) + "/market", false},
      {"wallet_request", "market", "https://other.example/market", false},
      {"wallet_request", "wallet", "quill://localhost/wallet.html", false},
      {"wallet_ready", "market", market("/market"), false},
      {"wallet_ready", "wallet", "quill://localhost/wallet.html", true},
      {"storage_get", "wallet", "quill://localhost/index.html", true},
      {"storage_get", "wallet", market("/market"), false},
      {"storage_get", "updater", "quill://localhost/updater.html", false},
      {"update_install", "updater", "quill://localhost/updater.html", true},
      {"update_install", "wallet", "quill://localhost/wallet.html", false},
      {"desktop_metrics", "wallet", "quill://localhost/wallet.html", false},
      {"wallet_ready", "wallet", "quill://elsewhere/wallet.html", false},
      {"Wallet_request", "market", market("/market"), false},
      {"wallet_request ", "market", market("/market"), false},
      {"plugin:opener|open_url", "market", market("/market"), false},
  };
  // Command names match exactly: a capital letter, a trailing space or a command no grant names
  // each deny.
  for (const auto& c : cases) {
    EXPECT_EQ(shell::grants_allow(grants, c.command, c.label, c.url), c.allowed)
        << c.command << " from " << c.label << " on " << c.url;
  }
}

TEST(CommandGrants, BoundTheMarketViewsCallsByTheLongestWalletRequest) {
  const auto grants = config::command_grants();
  // The largest signing parameters and the call around them.
  EXPECT_EQ(shell::longest_call_for_view(grants, "market"), 1'051'648u + 1'024u);
  // The local pages' calls carry results of any size.
  EXPECT_EQ(shell::longest_call_for_view(grants, "wallet"), shell::kUnboundedCall);
  EXPECT_EQ(shell::longest_call_for_view(grants, "updater"), shell::kUnboundedCall);
  // A label with no grants gets zero rather than the unbounded marker.
  EXPECT_EQ(shell::longest_call_for_view(grants, "other"), 0u);
}

TEST(CommandGrants, CoverExactlyTheEighteenCommands) {
  const auto grants = config::command_grants();
  EXPECT_EQ(grants.size(), 18u);
  for (const auto& grant : grants) {
    // Grants bind web view labels only, each exactly one.
    EXPECT_TRUE(grant.window_labels.empty()) << grant.command;
    EXPECT_EQ(grant.web_view_labels.size(), 1u) << grant.command;
  }
  // The refusal text names the command verbatim.
  EXPECT_EQ(shell::not_allowed_by_acl_message("wallet_ready"),
            "Command wallet_ready not allowed by ACL");
}

}  // namespace
}  // namespace quill
