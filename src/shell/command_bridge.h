#pragma once

#include <cstddef>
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

// A call's JSON text as the page posted it, copied out only as far as it is asked for: a text too
// long for any call of the view is refused from its length and its start.
class CallText {
 public:
  virtual ~CallText() = default;
  // In UTF-16 units, as the page's script counts them.
  virtual std::size_t length() const = 0;
  virtual std::string whole() const = 0;
  // The first `units` UTF-16 units.
  virtual std::string start(std::size_t units) const = 0;
};

// Receives one page call: the calling view and the call's text, which lives only for the call.
using CommandSink = std::function<void(WebView& caller, const CallText& call, PageAnswer answer)>;

// Registers the command handler in the shell world of the view's content manager.
void attach_command_bridge(WebKitUserContentManager* manager, WebView* view,
                           const CommandSink* sink);

}  // namespace quill::shell
