#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace quill::shell {

enum class ExecutionContext { kLocal, kRemote };

// A remote page's URL as a grant admits it: https, exactly this host with no port or
// credentials, and a path starting with the prefix.
struct RemoteUrlPattern {
  std::string host;
  std::string path_prefix;
};

inline constexpr std::size_t kUnboundedCall = std::numeric_limits<std::size_t>::max();

// Who may invoke one command, and how long its call text can be (in UTF-16 units, as the page's
// script counts them).
struct CommandGrant {
  std::string command;
  std::size_t longest_call = kUnboundedCall;
  ExecutionContext context = ExecutionContext::kLocal;
  std::vector<std::string> window_labels;
  std::vector<std::string> web_view_labels;
  std::vector<RemoteUrlPattern> remote_urls;
};

bool grants_allow(const std::vector<CommandGrant>& grants, std::string_view command,
                  std::string_view web_view_label, std::string_view url);

// The longest call text that any command granted to the view can have: a longer one is refused
// without being read whole.
std::size_t longest_call_for_view(const std::vector<CommandGrant>& grants,
                                  std::string_view web_view_label);

std::string not_allowed_by_acl_message(std::string_view command);

}  // namespace quill::shell
