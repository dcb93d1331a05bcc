#include "main/compiled_context.h"

#include "deployment_config.h"
#include "main/window_icon.h"
#include "policy/parsed_url.h"
#include "shell/asset_table.h"
#include "shell/content_security_policy.h"

namespace quill::config {
namespace {

shell::CommandGrant grant(std::string command, shell::ExecutionContext context, std::string view,
                          std::vector<shell::RemoteUrlPattern> urls = {}) {
  return {std::move(command), context, {}, {std::move(view)}, std::move(urls)};
}

}  // namespace

std::string market_origin() { return "https://" + std::string(deployment::kMarketHost); }

std::vector<shell::CommandGrant> command_grants() {
  using shell::ExecutionContext;
  std::string host(deployment::kMarketHost);
  std::vector<shell::RemoteUrlPattern> market_urls = {{host, "/market"}, {host, "/quillmarket2"}};
  std::vector<shell::CommandGrant> grants;
  for (const char* command : {"desktop_metrics", "wallet_request"}) {
    grants.push_back(grant(command, ExecutionContext::kRemote, "market", market_urls));
  }
  for (const char* command :
       {"storage_delete", "storage_get", "storage_set", "wallet_cancel", "wallet_context",
        "wallet_contracts", "wallet_finished", "wallet_protection", "wallet_ready", "wallet_result",
        "wallet_session", "wallet_visible", "wallet_visit"}) {
    grants.push_back(grant(command, ExecutionContext::kLocal, "wallet"));
  }
  for (const char* command : {"update_dismiss", "update_install", "update_ready"}) {
    grants.push_back(grant(command, ExecutionContext::kLocal, "updater"));
  }
  return grants;
}

Result<shell::ShellContext> build_compiled_context() {
  shell::ShellContext context;
  context.grants = command_grants();
  for (const auto& asset : shell::kAssetTable) {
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
    if (auto rpc = policy::parse_url(deployment::kChainRpcUrl); rpc && rpc->host) {
      context.trusted_certificate_hosts.push_back(*rpc->host);
    }
  }
  return context;
}

}  // namespace quill::config
