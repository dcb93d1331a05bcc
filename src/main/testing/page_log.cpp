#include "main/testing/page_log.h"

#include <string>

#include "main/testing/command_log.h"

namespace quill::commands {
namespace {

// Each handler keeps its own copy of the view's label, which lives as long as the widget's
// handlers: the view itself may be gone first.
void log_request(gpointer label, const char* uri) {
  append_test_log("test-requests.jsonl",
                  {{"view", *static_cast<std::string*>(label)}, {"url", uri ? uri : ""}});
}

void delete_label(gpointer label, GClosure*) { delete static_cast<std::string*>(label); }

void on_resource_load_started(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*,
                              gpointer label) {
  log_request(label, webkit_web_resource_get_uri(resource));
}

// Navigations and new windows, before the view decides on them.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer label) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  log_request(label, webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  return FALSE;
}

void connect_logged(WebKitWebView* widget, const char* signal, GCallback handler,
                    const std::string& label) {
  g_signal_connect_data(widget, signal, handler, new std::string(label), delete_label,
                        GConnectFlags{});
}

}  // namespace

void watch_test_page(shell::WebView& view) {
  WebKitWebView* widget = view.widget();
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(widget),
                                                              TRUE);
  connect_logged(widget, "resource-load-started", G_CALLBACK(on_resource_load_started),
                 view.label());
  connect_logged(widget, "decide-policy", G_CALLBACK(on_decide_policy), view.label());
}

}  // namespace quill::commands
