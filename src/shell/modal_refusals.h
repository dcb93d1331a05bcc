#pragma once

#include <webkit2/webkit2.h>

namespace quill::shell {

class WebView;

// While another view of its window is modal, everything the view's page could open over the
// window is refused without being shown; otherwise WebKit's own handling stays. Its choosers and
// print dialog are the shell's own (page_dialogs.h), its popovers kept off (kept_off_popovers.h).
void refuse_openings_behind_modal(WebKitWebView* widget, WebView& view);

}  // namespace quill::shell
