#pragma once

#include "shell/app.h"
#include "shell/web_view.h"

namespace quill::market {

// The market web view's navigation, refused-link, new-window and page-load hooks.
shell::WebViewHooks market_hooks(shell::App& app);

// Hands an https link without credentials to the desktop's browser; drops anything else.
void open_external_link(const std::string& url);

}  // namespace quill::market
