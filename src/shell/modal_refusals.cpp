#include "shell/modal_refusals.h"

#include "shell/web_view.h"
#include "shell/window.h"

namespace quill::shell {
namespace {

bool behind_modal(gpointer view) {
  auto* web_view = static_cast<WebView*>(view);
  return web_view->window().behind_modal(*web_view);
}

// Script dialogs are answered as dismissed: an alert closed, a confirm (and a beforeunload's
// question) false, a prompt null. The user never saw the question, so no answer is theirs.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer view) {
  if (!behind_modal(view)) return FALSE;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // A prompt whose text was never set answers null.
      break;
  }
  return TRUE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer view) {
  return behind_modal(view);
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer view) {
  if (!behind_modal(view)) return FALSE;
  webkit_permission_request_deny(request);
  return TRUE;
}

gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer view) {
  if (!behind_modal(view)) return FALSE;
  webkit_authentication_request_cancel(request);
  return TRUE;
}

gboolean on_enter_fullscreen(WebKitWebView*, gpointer view) { return behind_modal(view); }

gboolean on_option_menu(WebKitWebView*, WebKitOptionMenu* menu, GdkEvent*, GdkRectangle*,
                        gpointer view) {
  if (!behind_modal(view)) return FALSE;
  // Closed at once, the select keeps its value.
  webkit_option_menu_close(menu);
  return TRUE;
}

}  // namespace

void refuse_openings_behind_modal(WebKitWebView* widget, WebView& view) {
  g_signal_connect(widget, "script-dialog", G_CALLBACK(on_script_dialog), &view);
  g_signal_connect(widget, "context-menu", G_CALLBACK(on_context_menu), &view);
  g_signal_connect(widget, "permission-request", G_CALLBACK(on_permission_request), &view);
  g_signal_connect(widget, "authenticate", G_CALLBACK(on_authenticate), &view);
  g_signal_connect(widget, "enter-fullscreen", G_CALLBACK(on_enter_fullscreen), &view);
  g_signal_connect(widget, "show-option-menu", G_CALLBACK(on_option_menu), &view);
}

}  // namespace quill::shell
