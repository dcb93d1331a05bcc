#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "broker/wallet_host.h"

namespace quill::broker {

// The script that hands {"name", "value"} to the market page's bridge; a page without the bridge
// ignores it.
std::string desktop_event_script(std::string_view name, const nlohmann::ordered_json& value);

// Delivers the event to the market page if there is one; errors are ignored.
void emit_desktop_event(WalletHost& host, std::string_view name,
                        const nlohmann::ordered_json& value);

}  // namespace quill::broker
