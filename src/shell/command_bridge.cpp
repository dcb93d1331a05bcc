#include "shell/command_bridge.h"

#include <memory>

#include "shell/main_thread.h"
#include "shell/page_scripts.h"

namespace quill::shell {
namespace {

struct Bridge {
  WebView* view;
  const CommandSink* sink;
};

// Keeps the page's pending promise and its script context alive until the answer arrives.
struct PendingReply {
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply(webkit_script_message_reply_ref(reply)),
        context(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }

  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  if (!jsc_value_is_string(value)) return FALSE;
  char* text = jsc_value_to_string(value);
  std::string call(text);
  g_free(text);

  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  PageAnswer answer{
      [pending](std::string reply_json) {
        post_to_main_thread([pending, reply_json = std::move(reply_json)] {
          JSCValue* result = jsc_value_new_string(pending->context, reply_json.c_str());
          webkit_script_message_reply_return_value(pending->reply, result);
          g_object_unref(result);
        });
      },
      [pending](std::string message) {
        post_to_main_thread([pending, message = std::move(message)] {
          webkit_script_message_reply_return_error_message(pending->reply, message.c_str());
        });
      }};
  (*bridge->sink)(*bridge->view, std::move(call), std::move(answer));
  return TRUE;
}

}  // namespace

void attach_command_bridge(WebKitUserContentManager* manager, WebView* view,
                           const CommandSink* sink) {
  auto* bridge = new Bridge{view, sink};
  std::string signal = std::string("script-message-with-reply-received::") + kCommandHandler;
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_message), bridge,
      [](gpointer p, GClosure*) { delete static_cast<Bridge*>(p); }, G_CONNECT_DEFAULT);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kCommandHandler,
                                                                         kShellWorld);
}

}  // namespace quill::shell
