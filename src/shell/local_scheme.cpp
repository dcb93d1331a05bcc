/*
 * Answers requests for the local scheme from the compiled-in asset table. register_local_scheme
 * puts the policy in a SchemeState that the WebKit context owns, and marks the scheme as secure
 * and CORS-enabled. For each request, serve_asset splits the address into host and path and asks
 * local_response for the asset. It then finishes the request either with a not-found error or with
 * a 200 response that streams the decompressed body under the answer's headers.
 */
#include "shell/local_scheme.h"

#include <memory>

#include "command/local_pages.h"
#include "shell/asset_table.h"

namespace quill::shell {
namespace {

// Lives as long as the scheme's registration: the destroy notify given to WebKit deletes it.
struct SchemeState {
  std::string policy;
};

// Every way through serve_asset that has no answer ends here, so each request is finished exactly
// once, by error or by response.
void fail_request(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  const auto* state = static_cast<const SchemeState*>(data);
  // With G_URI_FLAGS_ENCODED the path stays percent-encoded, so "/a%20b.css" is looked up in the
  // asset table as written.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return fail_request(request);
  // An address without a host gives "", which never equals kLocalHost, so it ends as not found.
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  std::string path = g_uri_get_path(uri);
  g_uri_unref(uri);
  auto answer = local_response(state->policy, host, path);
  if (!answer) return fail_request(request);

  // The body moves to the heap because the stream reads it after this function returns. Its free
  // function does nothing because the string is tied to the stream's own data, which deletes it
  // when the stream is finalized.
  auto* owned = new std::string(std::move(answer->body));
  GInputStream* stream = g_memory_input_stream_new_from_data(
      owned->data(), static_cast<gssize>(owned->size()),
      [](gpointer) {});  // the string is released with the stream below
  g_object_set_data_full(G_OBJECT(stream), "quill-bytes", owned,
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  // The string tied to the stream is freed only when the stream's last reference goes, so the body
  // stays valid for as long as the response reads it.
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(owned->size()));
  webkit_uri_scheme_response_set_content_type(response, answer->mime_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer->headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

std::optional<LocalResponse> local_response(std::string_view content_security_policy,
                                            std::string_view host, std::string_view path) {
  // The host must be exactly kLocalHost. An unknown path and a failed decompression both give
  // nullopt, as a missing asset does.
  const CompressedAsset* asset = host == kLocalHost ? find_asset(path) : nullptr;
  auto bytes = asset ? decompress_asset(*asset) : std::nullopt;
  if (!bytes) return std::nullopt;
  // The header list replaces the response's own, so it must name the type again.
  return LocalResponse{std::string(asset->mime_type),
                       std::move(*bytes),
                       {{"Content-Type", std::string(asset->mime_type)},
                        {"Content-Security-Policy", std::string(content_security_policy)},
                        {"X-Content-Type-Options", "nosniff"}}};
}

void register_local_scheme(WebKitWebContext* context, std::string content_security_policy) {
  auto* state = new SchemeState{std::move(content_security_policy)};
  std::string scheme(kLocalScheme);
  // The handler's destroy notify deletes the state, so the policy lives exactly as long as the
  // registration.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_asset, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Pages served from the scheme count as secure origins, and with CORS enabled they can be
  // fetched from.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace quill::shell
