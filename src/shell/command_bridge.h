#pragma once

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

namespace quill::shell {

class WebView;

// How a page call is answered, from any thread (the answer is posted to the main loop): with the
// reply's JSON text, or, for a call that cannot even be read, with an error message.
struct PageAnswer {
  std::function<void(std::string reply_json)> reply;
  std::function<void(std::string message)> refuse;
};

// Receives one page call: the calling view and the call's JSON text.
using CommandSink = std::function<void(WebView& caller, std::string call_json, PageAnswer answer)>;

// Registers the command handler in the shell world of the view's content manager.
void attach_command_bridge(WebKitUserContentManager* manager, WebView* view,
                           const CommandSink* sink);

}  // namespace quill::shell
