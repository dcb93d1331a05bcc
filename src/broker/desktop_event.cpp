/*
 * Wraps a name and a JSON value in a call to the market page's optional bridge function. A value
 * that cannot be serialized yields an empty script, which emit_desktop_event drops without
 * evaluating.
 */
#include "broker/desktop_event.h"

namespace quill::broker {

std::string desktop_event_script(std::string_view name, const nlohmann::ordered_json& value) {
  nlohmann::ordered_json event;
  event["name"] = std::string(name);
  event["value"] = value;
  std::string text;
  try {
    text = event.dump();
  } catch (const nlohmann::ordered_json::exception&) {
    return {};
  }
  return "window.__quillDesktopEvent?.(" + text + ")";
}

void emit_desktop_event(WalletHost& host, std::string_view name,
                        const nlohmann::ordered_json& value) {
  std::string script = desktop_event_script(name, value);
  if (script.empty()) return;
  host.evaluate_in_web_view(kMarketLabel, script);
}

}  // namespace quill::broker
