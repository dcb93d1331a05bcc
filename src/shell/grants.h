#pragma once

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

// Who may invoke one command.
struct CommandGrant {
  std::string command;
  ExecutionContext context = ExecutionContext::kLocal;
  std::vector<std::string> window_labels;
  std::vector<std::string> web_view_labels;
  std::vector<RemoteUrlPattern> remote_urls;
};

bool grants_allow(const std::vector<CommandGrant>& grants, std::string_view command,
                  std::string_view web_view_label, std::string_view url);

std::string not_allowed_by_acl_message(std::string_view command);

}  // namespace quill::shell
