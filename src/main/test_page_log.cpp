/*
 * Hooks a test build into a web view: the page's console messages go to stdout, and each resource
 * load start is logged to test-requests.jsonl with the view's label and the URL.
 */
#include "main/test_page_log.h"

#include "main/test_command_log.h"

namespace quill::commands {
namespace {

void on_resource_load_started(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*,
                              gpointer view) {
  const char* uri = webkit_web_resource_get_uri(resource);
  append_test_log("test-requests.jsonl",
                  {{"view", static_cast<shell::WebView*>(view)->label()}, {"url", uri ? uri : ""}});
}

}  // namespace

void watch_test_page(shell::WebView& view) {
  WebKitWebView* widget = view.widget();
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(widget),
                                                              TRUE);
  // The view's address is the signal's user data, so the WebView must outlive its widget's
  // signals.
  g_signal_connect(widget, "resource-load-started", G_CALLBACK(on_resource_load_started), &view);
}

}  // namespace quill::commands
