/*
 * Holds a weak reference to a web view so that its URL can be read from any thread. The read runs
 * on the main thread and yields nothing once the widget has been destroyed.
 */
#include "shell/web_view_caller.h"

#include "shell/main_thread.h"

namespace quill::shell {

WebViewCaller::WebViewCaller(std::string label, WebKitWebView* view) : label_(std::move(label)) {
  g_weak_ref_init(&view_, view);
}

WebViewCaller::~WebViewCaller() { g_weak_ref_clear(&view_); }

std::optional<std::string> WebViewCaller::current_url() const {
  std::optional<std::string> url;
  run_on_main_thread([&] {
    // The weak ref returns a new strong reference, or null once the widget is gone. That reference
    // is released below.
    auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
    if (view == nullptr) return;
    if (const char* uri = webkit_web_view_get_uri(view)) url = uri;
    g_object_unref(view);
  });
  return url;
}

}  // namespace quill::shell
