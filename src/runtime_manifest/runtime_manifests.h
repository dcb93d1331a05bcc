#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "net/https_client.h"
#include "platform/async/async_mutex.h"
#include "runtime_manifest/compiled_trust.h"
#include "runtime_manifest/verification.h"

namespace quill::runtime_manifest {

// What the loader keeps between loads; guarded by RuntimeManifests::mutex.
struct RuntimeManifestCache {
  std::optional<VerifiedRuntimeManifest> verified;
  // When the last network attempt began, whatever its outcome.
  std::optional<std::chrono::steady_clock::time_point> last_fetch;
  // The cache file was read and verified, or found absent, in this process.
  bool disk_checked = false;
};

// The clocks the loader reads; tests replace them to step through time.
struct ManifestClock {
  // Whole seconds since 1970, or nothing when the system clock reads earlier.
  std::function<std::optional<std::uint64_t>()> unix_now = system_unix_now;
  std::function<std::chrono::steady_clock::time_point()> monotonic_now =
      std::chrono::steady_clock::now;

  static std::optional<std::uint64_t> system_unix_now();
};

// The client the manifest is fetched with: connect 3 s, whole request 5 s.
Result<net::HttpsClient, std::string> create_manifest_client();

// The managed state of the manifest loader.
class RuntimeManifests {
 public:
  explicit RuntimeManifests(net::HttpsClient client, std::string trust_text = compiled_trust_text(),
                            ManifestClock clock = {})
      : client(std::move(client)), trust_text(std::move(trust_text)), clock(std::move(clock)) {}
  RuntimeManifests(const RuntimeManifests&) = delete;
  RuntimeManifests& operator=(const RuntimeManifests&) = delete;

  const net::HttpsClient client;
  const std::string trust_text;
  const ManifestClock clock;
  // Held for a whole load, network request included.
  platform::AsyncMutex mutex;
  RuntimeManifestCache cache;  // only while holding `mutex`
};

}  // namespace quill::runtime_manifest
