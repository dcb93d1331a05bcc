#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace quill::shell {

// Shell world, top frame: remembers the user's last click in the top document when it fell on a
// link. A sub-frame's clicks never reach the top document, and no page script can make a click
// of the user's or reach the shell world.
extern const std::string_view kTopLinkActivationScript;

// Runs `found` when the user's last click in the view's top document was on a link to `url`
// whose default action, left to it by the page, navigates the top frame; the click counts once.
// WebKitGTK's navigation request names no frame: this is how a top-frame link the user followed
// is told from a sub-frame's load.
void find_top_link_activation(WebKitWebView* view, const std::string& url,
                              std::function<void()> found);

}  // namespace quill::shell
