#include "shell/command_bridge.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "shell/main_thread.h"
#include "shell/page_scripts.h"
#include "shell/web_view.h"

namespace quill::shell {
namespace {

struct Bridge {
  WebView* view;
  const CommandSink* sink;
};

// Keeps the page's pending promise and its script context alive until the answer arrives, and
// counts the call as unanswered on its view until then.
struct PendingReply {
  PendingReply(WebView* view, WebKitScriptMessageReply* reply, JSCContext* context)
      : view(view),
        reply(webkit_script_message_reply_ref(reply)),
        context(JSC_CONTEXT(g_object_ref(context))) {
    view->call_began();
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    answered();
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }

  void answered() {
    if (!std::exchange(counted, false)) return;
    view->call_answered();
  }

  WebView* view;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool counted = true;
};

std::string utf8_of(JSCValue* string) {
  char* text = jsc_value_to_string(string);
  std::string copy(text);
  g_free(text);
  return copy;
}

// The string stays in the script context; only what is asked for is copied out of it.
class ScriptString final : public CallText {
 public:
  explicit ScriptString(JSCValue* value) : value_(JSC_VALUE(g_object_ref(value))) {}
  ScriptString(const ScriptString&) = delete;
  ScriptString& operator=(const ScriptString&) = delete;
  ~ScriptString() override { g_object_unref(value_); }

  std::size_t length() const override {
    JSCValue* length = jsc_value_object_get_property(value_, "length");
    auto units = static_cast<std::size_t>(jsc_value_to_double(length));
    g_object_unref(length);
    return units;
  }
  std::string whole() const override { return utf8_of(value_); }
  std::string start(std::size_t units) const override {
    JSCValue* start =
        jsc_value_object_invoke_method(value_, "slice", G_TYPE_DOUBLE, 0.0, G_TYPE_DOUBLE,
                                       static_cast<double>(units), G_TYPE_NONE);
    std::string text = utf8_of(start);
    g_object_unref(start);
    return text;
  }

 private:
  JSCValue* value_;
};

// A long call as the transport shortens it: [its length, its start]. The length is never taken
// for less than the start's own, so a shortened call reads at most as its start would.
class ShortenedCall final : public CallText {
 public:
  ShortenedCall(std::size_t claimed, JSCValue* start) : claimed_(claimed), start_(start) {}

  std::size_t length() const override { return std::max(claimed_, start_.length()); }
  std::string whole() const override { return start_.whole(); }
  std::string start(std::size_t units) const override { return start_.start(units); }

 private:
  std::size_t claimed_;
  ScriptString start_;
};

std::size_t length_claimed(JSCValue* number) {
  if (!jsc_value_is_number(number)) return 0;
  double claimed = jsc_value_to_double(number);
  return claimed >= 1 && claimed < 1e15 ? static_cast<std::size_t>(claimed) : 0;
}

// The call as the transport posts it: its text, or a long text's [length, start].
std::unique_ptr<CallText> call_text(JSCValue* value) {
  if (jsc_value_is_string(value)) return std::make_unique<ScriptString>(value);
  if (!jsc_value_is_array(value)) return nullptr;
  JSCValue* claimed = jsc_value_object_get_property_at_index(value, 0);
  JSCValue* start = jsc_value_object_get_property_at_index(value, 1);
  std::unique_ptr<CallText> call;
  if (jsc_value_is_string(start)) {
    call = std::make_unique<ShortenedCall>(length_claimed(claimed), start);
  }
  g_object_unref(claimed);
  g_object_unref(start);
  return call;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  auto call = call_text(value);
  if (!call) return FALSE;

  // The answer is given and dropped on the command's worker threads, which may hold it last.
  auto pending =
      make_main_thread_owned<PendingReply>(bridge->view, reply, jsc_value_get_context(value));
  PageAnswer answer{
      [pending](std::string reply_json) {
        post_to_main_thread([pending, reply_json = std::move(reply_json)] {
          JSCValue* result = jsc_value_new_string(pending->context, reply_json.c_str());
          webkit_script_message_reply_return_value(pending->reply, result);
          g_object_unref(result);
          pending->answered();
        });
      },
      [pending](std::string message) {
        post_to_main_thread([pending, message = std::move(message)] {
          webkit_script_message_reply_return_error_message(pending->reply, message.c_str());
          pending->answered();
        });
      }};
  (*bridge->sink)(*bridge->view, *call, std::move(answer));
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
