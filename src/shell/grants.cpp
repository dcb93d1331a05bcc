/*
 * Checks page calls against command grants. A grant admits a call when the command name, the web
 * view label and the page URL's context all match. The grants also give each view the longest call
 * text it may send.
 */
#include "shell/grants.h"

#include <algorithm>

#include "command/local_pages.h"
#include "url/parsed_url.h"

namespace quill::shell {
namespace {

bool matches_remote(const RemoteUrlPattern& pattern, const ParsedUrl& url) {
  return url.scheme == "https" && url.host == pattern.host && !url.port && url.username.empty() &&
         !url.password && url.path.starts_with(pattern.path_prefix);
}

bool matches_context(const CommandGrant& grant, const ParsedUrl& url) {
  // A local grant ignores remote_urls and checks only the local scheme and host, whatever the
  // path.
  if (grant.context == ExecutionContext::kLocal) {
    return url.scheme == kLocalScheme && url.host == kLocalHost;
  }
  return std::any_of(grant.remote_urls.begin(), grant.remote_urls.end(),
                     [&](const RemoteUrlPattern& pattern) { return matches_remote(pattern, url); });
}

bool names_view(const CommandGrant& grant, std::string_view web_view_label) {
  return std::find(grant.web_view_labels.begin(), grant.web_view_labels.end(), web_view_label) !=
         grant.web_view_labels.end();
}

}  // namespace

bool grants_allow(const std::vector<CommandGrant>& grants, std::string_view command,
                  std::string_view web_view_label, std::string_view url) {
  // An unparsable URL matches no grant.
  auto parsed = parse_url(url);
  if (!parsed) return false;
  return std::any_of(grants.begin(), grants.end(), [&](const CommandGrant& grant) {
    return grant.command == command && names_view(grant, web_view_label) &&
           matches_context(grant, *parsed);
  });
}

std::size_t longest_call_for_view(const std::vector<CommandGrant>& grants,
                                  std::string_view web_view_label) {
  // A view named by no grant gets 0, so any non-empty call from it takes the head-only path. A
  // single unbounded grant raises the limit to kUnboundedCall.
  std::size_t longest = 0;
  for (const auto& grant : grants) {
    if (names_view(grant, web_view_label)) longest = std::max(longest, grant.longest_call);
  }
  return longest;
}

// The shell also uses this message when a view has no current URL.
std::string not_allowed_by_acl_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace quill::shell
