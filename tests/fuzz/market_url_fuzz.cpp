#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "deployment_config.h"
#include "policy/external_link.h"
#include "policy/market_url.h"
#include "url/parsed_url.h"

namespace {

// What every allowed URL must show, checked independently of the route grammar.
void check_allowed(const quill::ParsedUrl& url) {
  using quill::deployment::kMarketHost;
  if (url.scheme != "https" || url.host != kMarketHost || url.port || !url.username.empty() ||
      url.password || !url.path.starts_with("/") || url.path.find('%') != std::string::npos ||
      url.path.find("/./") != std::string::npos || url.path.find("/../") != std::string::npos) {
    std::abort();
  }
  // An allowed URL is one the link opener would also accept.
  if (!quill::policy::should_open_externally(url)) std::abort();
  // Neither query nor fragment decides: the same URL without them is allowed too.
  quill::ParsedUrl bare = url;
  bare.query.reset();
  bare.fragment.reset();
  if (!quill::policy::is_allowed_market_url(bare)) std::abort();
  // Trailing slashes never decide either.
  bare.path += "//";
  if (!quill::policy::is_allowed_market_url(bare)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto url = quill::parse_url(text);
  if (url && quill::policy::is_allowed_market_url(*url)) check_allowed(*url);
  // The route prefix of the market origin gives the fuzzer a head start on the interesting part.
  const std::string on_market =
      "https://" + std::string(quill::deployment::kMarketHost) + std::string(text);
  if (const auto market = quill::parse_url(on_market);
      market && quill::policy::is_allowed_market_url(*market)) {
    check_allowed(*market);
  }
  return 0;
}
