/*
 * Checks an update feed's download address against one fixed form before the update is stored. The
 * text must be printable ASCII without backslashes and must parse. Its scheme, host, port,
 * credentials, query, fragment and path prefix must then match exactly. parse_url keeps every part
 * as written, so these checks see the raw text and refuse anything that would need normalising.
 */
#include "updates/download_address.h"

#include <string>

#include "url/parsed_url.h"

namespace quill::updates {
namespace {

constexpr std::string_view kPathPrefix = "/quillchain/desktop/";
constexpr int kHttpsPort = 443;

bool is_dot_segment(std::string_view segment) {
  // Every case mix of a percent-encoded dot is listed, because the path is never decoded before
  // this test.
  return segment == "." || segment == ".." || segment == "%2e" || segment == "%2E" ||
         segment == ".%2e" || segment == ".%2E" || segment == "%2e." || segment == "%2E." ||
         segment == "%2e%2e" || segment == "%2E%2E" || segment == "%2e%2E" || segment == "%2E%2e";
}

bool has_dot_segment(std::string_view path) {
  // Walks the path one segment at a time: drop the leading slash, test up to the next slash, then
  // cut there. For "/a/../b" the segments tested are "a" and then "..", which answers true.
  while (!path.empty()) {
    path.remove_prefix(1);  // the leading "/"
    const auto slash = path.find('/');
    if (is_dot_segment(path.substr(0, slash))) return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash);
  }
  return false;
}

bool is_plain_text(std::string_view address) {
  for (const unsigned char c : address) {
    // Refuses control characters, space, DEL, every non-ASCII byte and backslash.
    if (c <= 0x20 || c >= 0x7f || c == '\\') return false;
  }
  return true;
}

}  // namespace

bool is_accepted_download_address(std::string_view address, std::string_view version,
                                  std::string_view cdn_host) {
  // Without a version, the prefix would be "/quillchain/desktop//" and would match no versioned
  // path.
  if (!is_plain_text(address) || version.empty()) return false;
  const auto url = parse_url(address);
  if (!url) return false;
  const std::string prefix = std::string(kPathPrefix) + std::string(version) + "/";
  // The port must be absent or exactly 443. The host is compared exactly to cdn_host, and the path
  // only needs to start with the version's directory.
  return url->scheme == "https" && url->host == cdn_host &&
         (!url->port || *url->port == kHttpsPort) && url->username.empty() && !url->password &&
         !url->query && !url->fragment && url->path.starts_with(prefix) &&
         !has_dot_segment(url->path);
}

}  // namespace quill::updates
