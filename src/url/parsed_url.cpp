#include "url/parsed_url.h"

#include <glib.h>

namespace quill {
namespace {

// GUri, even with G_URI_FLAGS_ENCODED, decodes the escapes of unreserved characters ("%41" to
// "A") and refuses a malformed escape that a browser keeps as it is. Writing every "%" as "%25"
// before the split, and back after it, hands each part over exactly as written.
std::string hide_percents(std::string_view text) {
  std::string hidden;
  hidden.reserve(text.size());
  for (char c : text) {
    if (c == '%') {
      hidden += "%25";
    } else {
      hidden += c;
    }
  }
  return hidden;
}

std::string restore_percents(std::string_view text) {
  std::string restored;
  restored.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    restored += text[i];
    if (text.substr(i, 3) == "%25") i += 2;
  }
  return restored;
}

std::optional<std::string> restored(const gchar* text) {
  if (!text) return std::nullopt;
  return restore_percents(text);
}

}  // namespace

std::optional<ParsedUrl> parse_url(std::string_view text) {
  const std::string hidden = hide_percents(text);
  g_autofree gchar* scheme = nullptr;
  g_autofree gchar* user = nullptr;
  g_autofree gchar* password = nullptr;
  g_autofree gchar* host = nullptr;
  gint port = -1;
  g_autofree gchar* path = nullptr;
  g_autofree gchar* query = nullptr;
  g_autofree gchar* fragment = nullptr;
  // GUri may leave parts allocated when it refuses the text; g_autofree frees them either way.
  const gboolean split = g_uri_split_with_user(
      hidden.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD),
      &scheme, &user, &password, nullptr, &host, &port, &path, &query, &fragment, nullptr);
  if (!split) return std::nullopt;

  ParsedUrl url;
  url.scheme = restored(scheme).value_or("");
  url.username = restored(user).value_or("");
  url.password = restored(password);
  url.host = restored(host);
  if (port >= 0) url.port = port;
  url.path = restored(path).value_or("");
  url.query = restored(query);
  url.fragment = restored(fragment);
  if (url.scheme.empty()) return std::nullopt;
  return url;
}

}  // namespace quill
