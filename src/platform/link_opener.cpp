/*
 * Launches the URI's default handler through GIO asynchronously, with no callback, so outcomes go
 * unseen.
 */
#include "platform/link_opener.h"

#include <gio/gio.h>

namespace quill::platform {

void open_in_browser(const std::string& url) {
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace quill::platform
