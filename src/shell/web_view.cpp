/*
 * Wraps one WebKitWebView child of a Window. The constructor fills a user content manager with the
 * shell-world transport, the optional link-click script, the page API and the caller's init
 * scripts, attaches the command bridge, and only then creates the widget and connects its signals.
 * Navigations go through hooks.on_navigation. When a refused navigation came from a user gesture,
 * it is checked against the top document's last link click before on_refused_link runs. Shell
 * messages reach the page through the transport's deliver, and committed loads bump
 * document_generation_, which ties channels to a document.
 */
#include "shell/web_view.h"

#include <memory>

#include "shell/app.h"
#include "shell/command_bridge.h"
#include "shell/grants.h"
#include "shell/kept_off_popovers.h"
#include "shell/modal_refusals.h"
#include "shell/page_call.h"
#include "shell/page_dialogs.h"
#include "shell/page_scripts.h"
#include "shell/paint_watch.h"
#include "shell/top_link_activation.h"
#include "shell/window.h"

namespace quill::shell {
namespace {

// Injects each script into the top frame only, at document start. A null world means the page's
// own world, while a name puts the script in that isolated world.
void add_script(WebKitUserContentManager* manager, std::string_view source, const char* world) {
  // Copied because a string_view need not end in NUL, and the C API takes a C string.
  std::string text(source);
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void run_script(WebKitWebView* view, const std::string& script, const char* world) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      world, nullptr, nullptr, nullptr, nullptr);
}

// The transport answers whether the page's channel took the message; an error or any other
// answer means that the message never reached the page.
void on_delivered(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes back the std::function that deliver_on_channel allocated, so it is freed on every path
  // through this function.
  std::unique_ptr<std::function<void()>> undelivered(static_cast<std::function<void()>*>(data));
  GError* error = nullptr;
  JSCValue* taken =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // Only a boolean true counts as delivered. An error (null result), a non-boolean answer or false
  // all count as undelivered.
  bool delivered = taken != nullptr && jsc_value_is_boolean(taken) && jsc_value_to_boolean(taken);
  if (taken != nullptr) g_object_unref(taken);
  g_clear_error(&error);
  // An empty `undelivered` is allowed and simply skipped.
  if (!delivered && *undelivered) (*undelivered)();
}

}  // namespace

WebView::WebView(Window& window, WebKitWebContext* context, WebViewOptions options)
    : window_(window), options_(std::move(options)), shown_(!options_.hidden) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The transport gets this view's own call-length limit, looked up in the grants by its label,
  // together with the shared head length.
  add_script(manager,
             transport_script(longest_call_for_view(window_.app().context().grants, label()),
                              kCallHeadLength),
             kShellWorld);
  // This script is only queried from the refused path of on_decide_policy, so it is added only
  // when that hook exists.
  if (options_.hooks.on_refused_link) add_script(manager, kTopLinkActivationScript, kShellWorld);
  add_script(manager, kPageApiScript, nullptr);
  for (const auto& script : options_.init_scripts) add_script(manager, script, nullptr);
  // The bridge is attached to the manager before the view exists, so the handler is in place
  // before the first document starts.
  attach_command_bridge(manager, this, &window_.app().command_sink());

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  // Lets code that holds only the widget find this WebView.
  g_object_set_data(G_OBJECT(view_), "quill-web-view", this);

  if (options_.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  // Without this, the view stays unfocusable until show() or focus() makes it focusable.
  if (!options_.focus_on_create) gtk_widget_set_can_focus(GTK_WIDGET(view_), FALSE);

  // Before the view's own handlers, so a watcher sees even the navigations they refuse.
  if (const auto& watch = window_.app().context().watch_web_view) watch(*this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  refuse_openings_behind_modal(view_, *this);
  dialogs_ = std::make_unique<PageDialogs>(*this);
}

WebView::~WebView() = default;

void WebView::call_answered() {
  // Pairs with call_began. For example, two calls begun leave the count at 2: the first answer
  // brings it to 1, and the second brings it to 0 and tells the dialogs.
  if (--unanswered_calls_ == 0) dialogs_->calls_answered();
}

std::optional<std::string> WebView::current_url() const {
  const char* uri = webkit_web_view_get_uri(view_);
  if (uri == nullptr) return std::nullopt;
  return std::string(uri);
}

void WebView::navigate(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

void WebView::reload() { webkit_web_view_reload(view_); }

void WebView::set_bounds(PhysicalBounds bounds) {
  // The bounds are stored where bounds() reads them, then the window places the view again.
  options_.bounds = bounds;
  window_.place_child(*this);
}

void WebView::show() {
  shown_ = true;
  gtk_widget_set_can_focus(GTK_WIDGET(view_), TRUE);
  // With composites_while_hidden, the widget stays mapped and the window moves it back into place.
  // Otherwise it is mapped again.
  if (options_.composites_while_hidden) {
    window_.place_child(*this);
  } else {
    gtk_widget_show(GTK_WIDGET(view_));
  }
}

void WebView::hide() {
  shown_ = false;
  // A hidden view must never take the focus.
  gtk_widget_set_can_focus(GTK_WIDGET(view_), FALSE);
  // The view is moved by the window rather than unmapped, so its page keeps compositing while
  // hidden.
  if (options_.composites_while_hidden) {
    window_.place_child(*this);
  } else {
    gtk_widget_hide(GTK_WIDGET(view_));
  }
}

void WebView::focus() {
  // Focusability comes first, since GTK will not give focus to a widget that cannot take it.
  gtk_widget_set_can_focus(GTK_WIDGET(view_), TRUE);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

bool WebView::is_shown() const { return shown_; }

void WebView::when_painted(std::function<void()> done, std::chrono::milliseconds limit) {
  when_widget_painted(GTK_WIDGET(view_), std::move(done), limit);
}

void WebView::when_blank(std::function<void()> done, std::chrono::milliseconds limit) {
  when_widget_blank(GTK_WIDGET(view_), std::move(done), limit);
}

void WebView::set_behind_modal(bool behind) {
  // Repeating the same state returns early. This keeps children from being stilled twice and their
  // references from being dropped twice.
  if (behind == behind_modal_) return;
  behind_modal_ = behind;
  keep_popovers_off(GTK_WIDGET(view_), behind);
  if (behind) dialogs_->end_all();
  if (!behind) {
    // Re-enables each child that was stilled and drops the reference taken when it was stilled.
    for (GtkWidget* child : stilled_children_) {
      gtk_widget_set_sensitive(child, TRUE);
      g_object_unref(child);
    }
    stilled_children_.clear();
    // Focus comes back only to a view that is shown.
    gtk_widget_set_can_focus(GTK_WIDGET(view_), is_shown());
    return;
  }
  gtk_widget_set_can_focus(GTK_WIDGET(view_), FALSE);
  // The view itself not focusable, GTK's focus chain would still reach its children.
  gtk_container_forall(
      GTK_CONTAINER(view_),
      [](GtkWidget* child, gpointer self) {
        // Children that were already insensitive are skipped, so leaving the modal does not enable
        // widgets that were disabled before.
        if (!gtk_widget_get_sensitive(child)) return;
        gtk_widget_set_sensitive(child, FALSE);
        // The reference keeps the pointer valid until the view leaves the modal.
        static_cast<WebView*>(self)->stilled_children_.push_back(GTK_WIDGET(g_object_ref(child)));
      },
      this);
}

void WebView::evaluate_in_page(const std::string& script) { run_script(view_, script, nullptr); }

void WebView::deliver_on_channel(uint64_t channel, const std::string& message_json,
                                 std::function<void()> undelivered) {
  // The message goes as a string argument, never as script source: JavaScript would refuse deep
  // nesting and drop "__proto__" keys that JSON.parse keeps. The shell's JSON writer only
  // writes valid UTF-8, as a GVariant string needs.
  std::string body = "return __quillTransport.deliver(" + std::to_string(channel) + ", message);";
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "message", g_variant_new_string(message_json.c_str()));
  // This runs in the shell world, where __quillTransport is defined. The heap-allocated callback
  // is owned by on_delivered from here on.
  webkit_web_view_call_async_javascript_function(
      view_, body.c_str(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments),
      kShellWorld, nullptr, nullptr, on_delivered,
      new std::function<void()>(std::move(undelivered)));
}

gboolean WebView::on_decide_policy(WebKitWebView* widget, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
  auto* view = static_cast<WebView*>(self);
  const WebViewHooks& hooks = view->options_.hooks;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Answered in "create", which opens nothing.
    return FALSE;
  }
  // Responses, other decision types, and every navigation when no hook is set return FALSE, which
  // leaves WebKit's default handling in place.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !hooks.on_navigation) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A null URI is never passed to the hook and is ignored.
  if (uri != nullptr && hooks.on_navigation(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // The action may be any frame's; only the top document's record of the user's click tells.
  if (uri != nullptr && hooks.on_refused_link && webkit_navigation_action_is_user_gesture(action)) {
    std::string url(uri);
    // The URL is copied into the lambda, because the answer arrives asynchronously after this
    // decision has returned.
    find_top_link_activation(widget, url,
                             [view, url] { view->options_.hooks.on_refused_link(url); });
  }
  // Returning TRUE tells WebKit that this handler made the decision.
  return TRUE;
}

void WebView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* view = static_cast<WebView*>(self);
  // The generation is counted even when no load hook is set, so it is bumped before the early
  // return.
  if (event == WEBKIT_LOAD_COMMITTED) view->document_generation_++;
  if (!view->options_.hooks.on_page_load) return;
  if (event == WEBKIT_LOAD_STARTED) view->options_.hooks.on_page_load(PageLoadEvent::kStarted);
  // Only the start and finish of a load are reported. Other load events are not passed to the
  // hook.
  if (event == WEBKIT_LOAD_FINISHED) view->options_.hooks.on_page_load(PageLoadEvent::kFinished);
}

GtkWidget* WebView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  auto* view = static_cast<WebView*>(self);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Behind a modal view no gesture of the page's is the user's.
  if (view->window().behind_modal(*view)) return nullptr;
  if (uri != nullptr && view->options_.hooks.on_new_window) view->options_.hooks.on_new_window(uri);
  // Returning null means WebKit creates no new view, in both branches.
  return nullptr;
}

void WebView::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self) {
  auto* view = static_cast<WebView*>(self);
  if (view->options_.hooks.on_web_process_terminated) {
    view->options_.hooks.on_web_process_terminated();
  }
}

}  // namespace quill::shell
