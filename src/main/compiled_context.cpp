/*
 * Turns the command table and the deployment constants into the shell's compiled configuration.
 * command_grants maps each table entry through grant, which chooses the execution context, the web
 * view label and, for market commands, the allowed remote routes from the entry's capability.
 * build_compiled_context gathers those grants and checks that no asset in the asset table is
 * empty. It then builds the local page policy from the deployment hosts and the script hashes, and
 * in test builds adds the test certificate with the hosts it applies to.
 */
#include "main/compiled_context.h"

#include "command/view_labels.h"
#include "deployment_config.h"
#include "main/command_table.h"
#include "main/test_hooks.h"
#include "main/window_icon.h"
#include "shell/asset_table.h"
#include "shell/content_security_policy.h"
#include "url/parsed_url.h"

namespace quill::config {
namespace {

// The market page may call its commands on the market routes only; the local pages only from
// the asset table.
shell::CommandGrant grant(const commands::Command& command) {
  using shell::ExecutionContext;
  shell::CommandGrant grant;
  grant.command = command.name;
  grant.longest_call = command.longest_call;
  // Each capability maps to one web view label; the switch has no default, so an unhandled
  // Capability value leaves context and labels at their defaults.
  switch (command.granted_to) {
    case commands::Capability::kMarket: {
      std::string host(deployment::kMarketHost);
      grant.context = ExecutionContext::kRemote;
      grant.web_view_labels = {std::string(kMarketLabel)};
      // A market command is admitted only from these two routes on the market host.
      grant.remote_urls = {{host, "/market"}, {host, "/quillmarket2"}};
      break;
    }
    case commands::Capability::kWallet:
      grant.context = ExecutionContext::kLocal;
      grant.web_view_labels = {std::string(kWalletLabel)};
      break;
    case commands::Capability::kUpdater:
      grant.context = ExecutionContext::kLocal;
      grant.web_view_labels = {std::string(kUpdaterLabel)};
      break;
  }
  return grant;
}

}  // namespace

std::string market_origin() { return "https://" + std::string(deployment::kMarketHost); }

std::vector<shell::CommandGrant> command_grants() {
  std::vector<shell::CommandGrant> grants;
  for (const auto& command : commands::command_table()) grants.push_back(grant(command));
  return grants;
}

Result<shell::ShellContext> build_compiled_context() {
  shell::ShellContext context;
  context.grants = command_grants();
  for (const auto& asset : shell::kAssetTable) {
    // An empty compressed body fails the whole build, naming the asset's path, before any window
    // is made.
    if (asset.brotli_bytes.empty()) return fail("asset " + std::string(asset.path) + " is empty");
  }
  context.local_page_policy =
      shell::local_page_policy({deployment::kImageCdnHost, deployment::kWebApiHost,
                                deployment::kSocialImageHost, deployment::kChainRpcUrl},
                               shell::kCspScriptHashes);
  context.window_icon_png = window_icon_png();
  if constexpr (deployment::kTestBuild) {
    context.trusted_certificate_pem = std::string(deployment::kTestCaPem);
    for (auto host : {deployment::kMarketHost, deployment::kCdnHost, deployment::kWebApiHost,
                      deployment::kImageCdnHost, deployment::kSocialImageHost}) {
      context.trusted_certificate_hosts.emplace_back(host);
    }
    // Only the host of the chain RPC URL is added; a URL that fails to parse or has no host adds
    // nothing.
    if (auto rpc = parse_url(deployment::kChainRpcUrl); rpc && rpc->host) {
      context.trusted_certificate_hosts.push_back(*rpc->host);
    }
  }
  context.watch_web_view = commands::kTestHooks.page_watcher();
  return context;
}

}  // namespace quill::config
