#pragma once

#include <string_view>

namespace quill::shell {

// The isolated script world that alone holds the command handler, so that no page script and no
// sub-frame can post to it directly.
inline constexpr const char* kShellWorld = "quill-shell";
inline constexpr const char* kCommandHandler = "quill";

// Page world, top frame: window.__QUILL_SHELL__ with invoke(command, args) and channel(callback).
extern const std::string_view kPageApiScript;
// Shell world, top frame: relays page calls to the command handler and channel messages back.
extern const std::string_view kTransportScript;

}  // namespace quill::shell
