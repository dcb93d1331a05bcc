#pragma once

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

namespace quill::shell {

class WebView;

// Receives one page call: the calling view, the call's JSON text, and the function that answers
// it with the reply's JSON text (from any thread; the answer is posted to the main loop).
using CommandSink =
    std::function<void(WebView& caller, std::string call_json, std::function<void(std::string)> answer)>;

// Registers the command handler in the shell world of the view's content manager.
void attach_command_bridge(WebKitUserContentManager* manager, WebView* view, const CommandSink* sink);

}  // namespace quill::shell
