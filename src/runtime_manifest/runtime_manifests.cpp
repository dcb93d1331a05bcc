/*
 * Provides the system Unix clock the loader uses by default and the HTTPS client it fetches the
 * manifest with.
 */
#include "runtime_manifest/runtime_manifests.h"

namespace quill::runtime_manifest {

std::optional<std::uint64_t> ManifestClock::system_unix_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives a negative count, reported as no time; positive counts are
  // truncated to whole seconds.
  if (since_epoch.count() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

Result<net::HttpsClient, std::string> create_manifest_client() {
  return net::HttpsClient::create({std::chrono::seconds(3), std::chrono::seconds(5)});
}

}  // namespace quill::runtime_manifest
