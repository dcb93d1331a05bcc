#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/https_client.h"
#include "updater/update.h"

namespace quill::updater {

struct UpdaterSettings {
  std::string feed_url;
  // Base64 of the minisign public-key file that signs every package.
  std::string public_key;
  std::string running_version;
  // The privileged install step: given the package file, the offered version and the signature.
  std::string install_helper;
};

// The compiled-in configuration: the feed on the CDN host, the update key, this build's version
// and install helper.
UpdaterSettings compiled_updater_settings();

// Reads the feed with one HTTPS client and its request time-out.
class UpdateChecker {
 public:
  // Gives the newer update the feed offers, or none.
  Result<std::optional<Update>> check() const;

 private:
  friend class UpdaterService;
  UpdateChecker(const UpdaterSettings& settings, net::HttpsClient client)
      : settings_(&settings), client_(std::move(client)) {}

  const UpdaterSettings* settings_;
  net::HttpsClient client_;
};

class UpdaterService {
 public:
  explicit UpdaterService(UpdaterSettings settings) : settings_(std::move(settings)) {}

  // The checker borrows the service's settings: it must not outlive the service.
  Result<UpdateChecker> checker(std::chrono::milliseconds request_timeout) const;

  // Called once per received chunk with its length and the length the response announced.
  using ChunkObserver =
      std::function<void(std::uint64_t chunk_bytes, std::optional<std::uint64_t> announced)>;

  // Downloads the package within the update's time-out and verifies its signature; gives the
  // verified package bytes.
  Result<std::string> download(const Update& update, const ChunkObserver& on_chunk) const;

  // Installs the update's downloaded package; the install helper checks it again where no other
  // user can change it. Blocks until the helper ends: call it from the blocking pool only.
  Result<void> install(const Update& update, std::string_view package) const;

 private:
  UpdaterSettings settings_;
};

}  // namespace quill::updater
