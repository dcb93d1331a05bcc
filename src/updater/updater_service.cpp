/*
 * Links the feed, download and install steps of an update. compiled_updater_settings builds the
 * settings from the deployment configuration. UpdaterService hands out checkers that fetch the
 * feed and read it. It also downloads a package and verifies its signature before returning the
 * bytes, and passes those bytes on to the install helper.
 */
#include "updater/updater_service.h"

#include "base/try.h"
#include "deployment_config.h"
#include "updater/feed.h"
#include "updater/minisign.h"
#include "updater/package_installer.h"

namespace quill::updater {
namespace {

// Only 2xx counts, so any 3xx that reaches here fails the request.
bool is_success_status(long status) { return status >= 200 && status <= 299; }

Result<net::HttpsClient> make_client(std::chrono::milliseconds timeout) {
  // The one time-out fills both values of the client settings.
  return net::HttpsClient::create(net::HttpsClientSettings{timeout, timeout});
}

}  // namespace

UpdaterSettings compiled_updater_settings() {
  UpdaterSettings settings;
  settings.feed_url =
      "https://" + std::string(deployment::kCdnHost) + "/quillchain/desktop/stable/latest.json";
  settings.public_key = std::string(deployment::kUpdatePublicKey);
  settings.running_version = QUILL_RUNNING_VERSION;
  settings.install_helper = std::string(deployment::kInstallHelper);
  return settings;
}

Result<std::optional<Update>> UpdateChecker::check() const {
  net::HttpsRequest request;
  request.url = settings_->feed_url;
  request.headers = {"Accept: application/json"};
  auto response = client_.get(request);
  // A transport failure or a non-2xx status fails here. Otherwise read_update_feed returns no
  // update, an update, or a failure for a malformed feed.
  if (!response) return fail(std::move(response).error().description);
  if (!is_success_status(response->status))
    return fail("the feed answered with status " + std::to_string(response->status));
  return read_update_feed(response->body, settings_->running_version);
}

Result<UpdateChecker> UpdaterService::checker(std::chrono::milliseconds request_timeout) const {
  QUILL_TRY(client, make_client(request_timeout));
  return UpdateChecker(settings_, std::move(client));
}

Result<std::string> UpdaterService::download(const Update& update,
                                             const ChunkObserver& on_chunk) const {
  const auto timeout =
      std::chrono::duration_cast<std::chrono::milliseconds>(update.download_timeout);
  QUILL_TRY(client, make_client(timeout));

  net::HttpsRequest request;
  request.url = update.download_url;
  request.total_timeout = timeout;
  // The client reports running totals; the observer is told each chunk's own length.
  std::uint64_t reported = 0;
  // Turns running totals into chunk lengths: totals of 4096 and then 10000 are reported as chunks
  // of 4096 and 5904. The lambda refers to the local `reported`, so it serves only within this get
  // call.
  request.on_chunk = [&](std::uint64_t received, std::optional<std::uint64_t> announced) {
    const std::uint64_t chunk = received - reported;
    reported = received;
    if (on_chunk) on_chunk(chunk, announced);
  };
  auto response = client.get(request);
  if (!response) return fail(std::move(response).error().description);
  if (!is_success_status(response->status))
    return fail("the package answered with status " + std::to_string(response->status));
  // The body is returned only after it verifies against the compiled key, so this method never
  // hands out unverified bytes; the helper checks its own copy again.
  QUILL_TRY_VOID(verify_minisign_base64(response->body, update.signature, settings_.public_key));
  return std::move(response->body);
}

Result<void> UpdaterService::install(const Update& update, std::string_view package) const {
  return install_package(package, update, settings_.install_helper);
}

}  // namespace quill::updater
