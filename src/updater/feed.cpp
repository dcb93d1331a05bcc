/*
 * Reads an update feed: a JSON object with a semantic version and either a top-level url and
 * signature or a "platforms" object keyed by platform. The offered and running versions are
 * parsed, and a download is picked from the first platform key with a usable entry. An update is
 * returned only when the offered version is strictly newer.
 */
#include "updater/feed.h"

#include <array>

#include <nlohmann/json.hpp>

#include "base/try.h"
#include "updater/semver.h"

namespace quill::updater {
namespace {

using nlohmann::json;

// Most specific first: the program is installed from a Debian package.
constexpr std::array kPlatformKeys = {"linux-x86_64-deb", "linux-x86_64"};

struct Download {
  std::string url;
  std::string signature;
};

// An entry is usable only when it is an object whose url and signature are both strings; anything
// else makes the caller try the next candidate.
std::optional<Download> read_download(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto url = entry.find("url");
  const auto signature = entry.find("signature");
  if (url == entry.end() || signature == entry.end() || !url->is_string() ||
      !signature->is_string())
    return std::nullopt;
  return Download{url->get<std::string>(), signature->get<std::string>()};
}

Result<Download> pick_download(const json& feed) {
  const auto platforms = feed.find("platforms");
  // Without "platforms", the feed itself must carry url and signature.
  if (platforms == feed.end()) {
    if (auto download = read_download(feed)) return *download;
    return fail(std::string("the feed names no download"));
  }
  if (!platforms->is_object()) return fail(std::string("the feed's platforms are not an object"));
  // Keys are tried in array order. An entry that is present but malformed is skipped rather than
  // ending the search.
  for (const char* key : kPlatformKeys) {
    const auto entry = platforms->find(key);
    if (entry == platforms->end()) continue;
    if (auto download = read_download(*entry)) return *download;
  }
  return fail(std::string("the feed offers nothing for this platform"));
}

}  // namespace

Result<std::optional<Update>> read_update_feed(std::string_view body,
                                               std::string_view running_version) {
  // Parsing with exceptions off yields a discarded value on malformed input instead of throwing.
  const json feed = json::parse(body, nullptr, false);
  if (feed.is_discarded() || !feed.is_object())
    return fail(std::string("the feed is not a JSON object"));
  const auto version = feed.find("version");
  if (version == feed.end() || !version->is_string())
    return fail(std::string("the feed has no version"));
  const auto offered = parse_semver(version->get_ref<const std::string&>());
  const auto running = parse_semver(running_version);
  if (!offered || !running) return fail(std::string("a version is not a semantic version"));

  // The download is picked before versions are compared, so a feed with no usable download fails
  // even when it offers no newer version.
  QUILL_TRY(download, pick_download(feed));
  // An equal or older offered version gives an empty optional, which means no update, not an
  // error.
  if (compare_semver(*offered, *running) <= 0) return std::optional<Update>{};
  return std::optional<Update>{Update{version->get<std::string>(), std::move(download.url),
                                      std::move(download.signature), std::chrono::seconds{0}}};
}

}  // namespace quill::updater
