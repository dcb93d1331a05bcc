#include "shell/content_security_policy.h"

namespace quill::shell {

// The shell's HTTP IPC origin; our bridge does not use it, but pages are allowed to reach it.
constexpr std::string_view kIpcOrigin = "http://ipc.localhost";

std::string local_page_policy(const LocalPagePolicyHosts& hosts,
                              std::span<const std::string_view> script_hashes) {
  std::string policy = "default-src 'self'; script-src 'self'";
  for (auto hash : script_hashes) {
    policy += ' ';
    policy += hash;
  }
  policy += "; style-src 'self'; img-src 'self' data: https://";
  policy += hosts.image_cdn_host;
  policy += " https://";
  policy += hosts.web_api_host;
  policy += " https://";
  policy += hosts.social_image_host;
  policy += "; connect-src ipc: ";
  policy += kIpcOrigin;
  policy += ' ';
  policy += hosts.chain_rpc_url;
  policy += " https://";
  policy += hosts.web_api_host;
  policy += "; object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";
  return policy;
}

}  // namespace quill::shell
