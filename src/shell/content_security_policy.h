#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quill::shell {

struct LocalPagePolicyHosts {
  std::string_view image_cdn_host;
  std::string_view web_api_host;
  std::string_view social_image_host;
  std::string_view chain_rpc_url;
};

// The content security policy of every page served from the asset table.
std::string local_page_policy(const LocalPagePolicyHosts& hosts,
                              std::span<const std::string_view> script_hashes);

}  // namespace quill::shell
