#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <variant>

#include "main/command_frames.h"

namespace quill::commands {

// Which page may call a command; the compiled grants say what each one admits.
enum class Capability { kMarket, kWallet, kUpdater };

// A main-thread frame answers before the dispatcher returns; a task frame is spawned on the
// async run-time.
using CommandFrame = std::variant<MainThreadFrame, TaskFrame>;
constexpr CommandFrame on_main_thread(MainThreadFrame frame) { return frame; }
constexpr CommandFrame as_task(TaskFrame frame) { return frame; }

struct Command {
  std::string_view name;
  CommandFrame frame;
  Capability granted_to;
  // A call text longer than this (UTF-16 units) is refused with too_long(), unread.
  std::size_t longest_call = shell::kUnboundedCall;
  CommandResult (*too_long)() = nullptr;
};

// Every command the pages can call; the dispatcher and the compiled grants are both made from it.
std::span<const Command> command_table();

}  // namespace quill::commands
