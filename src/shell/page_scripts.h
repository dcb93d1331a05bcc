#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quill::shell {

// The isolated script world that alone holds the command handler, so that no page script and no
// sub-frame can post to it directly.
inline constexpr const char* kShellWorld = "quill-shell";
inline constexpr const char* kCommandHandler = "quill";

// Page world, top frame: window.__QUILL_SHELL__ with invoke(command, args) and channel(callback).
extern const std::string_view kPageApiScript;
// Shell world, top frame: relays page calls to the command handler and channel messages back. A
// call text longer than `longest_call` UTF-16 units goes as [its length, its first
// `head_length` units], so that the whole text never crosses to this process.
std::string transport_script(std::size_t longest_call, std::size_t head_length);

}  // namespace quill::shell
