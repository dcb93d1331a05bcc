#pragma once

#include "shell/web_view.h"

namespace quill::commands {

// The view's console messages go to its web process's standard error, which it
// shares with the program (WebKit's setting names standard output, but that is where it writes),
// and every navigation and resource the view asks for, its own page included, is appended as
// {"view", "url"} to test-requests.jsonl in the data directory, refused ones too, so the
// end-to-end tests can check what a page wrote and where it asked to go.
void watch_test_page(shell::WebView& view);

}  // namespace quill::commands
