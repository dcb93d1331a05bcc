/*
 * Loads the approved contracts for the local wallet page under one async mutex: on a process's
 * first load it verifies the cache file, then at most once per 60 s fetches and verifies the
 * envelope from the trust record's URL and may adopt it, and last checks the in-memory manifest
 * against the clock. File reads, file writes and the request run through run_blocking, each
 * awaited in turn. The cache file only receives an envelope that verified and was valid when
 * fetched, written before memory takes it.
 */
#include "runtime_manifest/loader.h"

#include <fstream>

#include <optional>
#include <system_error>
#include <variant>

#include "base/try.h"
#include "platform/async/run_blocking.h"
#include "platform/atomic_file.h"
#include "policy/caller_guards.h"

namespace quill::runtime_manifest {
namespace {

constexpr auto kFreshness = std::chrono::seconds(60);

struct CacheAbsent {};
struct CacheUnusable {};
using CacheFile = std::variant<CacheAbsent, CacheUnusable, std::string>;

CacheFile read_cache_file(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return CacheAbsent{};
  if (error) return CacheUnusable{};
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > MAX_MANIFEST_BYTES) return CacheUnusable{};
  std::ifstream file(path, std::ios::binary);
  if (!file) return CacheUnusable{};
  // One byte past the limit, in case the file grew since its size was read.
  std::string bytes(MAX_MANIFEST_BYTES + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A short read sets eof and fail but not bad, so only a real I/O error is refused; gcount trims
  // the buffer. A file that grew yields MAX_MANIFEST_BYTES + 1 bytes, which
  // verify_runtime_manifest refuses for size.
  if (file.bad()) return CacheUnusable{};
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

// Creates the data directory first and returns the first failure of the two steps.
Result<void> write_cache_file(const std::filesystem::path& path, const std::string& text) {
  if (auto made = platform::create_missing_directories(path.parent_path()); !made) {
    return made;
  }
  return platform::write_file_atomically(path, text);
}

// Reads the cache file, once per process: an absent file is normal, any other problem fails the
// load and leaves the file to be read again next time.
asio::awaitable<Result<void, WalletError>> read_disk_cache(RuntimeManifests& state,
                                                           platform::Runtime& runtime,
                                                           const std::filesystem::path& path,
                                                           const Trust& trust, std::uint64_t now) {
  auto reading = platform::run_blocking(runtime, [path] { return read_cache_file(path); });
  CacheFile file = co_await std::move(reading);
  if (std::holds_alternative<CacheAbsent>(file)) {
    state.cache.disk_checked = true;
    co_return Result<void, WalletError>();
  }
  const auto* bytes = std::get_if<std::string>(&file);
  if (bytes == nullptr) co_return manifest_error();
  auto verified = verify_runtime_manifest(*bytes, trust, now);
  if (!verified) co_return manifest_error();
  // Verification does not test expiry, so an expired cached manifest is still kept; the validity
  // check at the end of the load refuses it unless the network supplies a newer one.
  state.cache.verified = std::move(verified).value();
  state.cache.disk_checked = true;
  co_return Result<void, WalletError>();
}

// One network attempt; any failure only leaves the cache as it was.
asio::awaitable<void> refresh_from_network(RuntimeManifests& state, platform::Runtime& runtime,
                                           const std::filesystem::path& path, const Trust& trust,
                                           std::uint64_t now) {
  // Stamped before the request, so a failed or slow attempt still holds off the next one for
  // kFreshness.
  state.cache.last_fetch = state.clock.monotonic_now();
  net::HttpsRequest request{.url = trust.url,
                            .headers = {},
                            .max_body_bytes = MAX_MANIFEST_BYTES,
                            .total_timeout = std::nullopt,
                            .on_chunk = nullptr};
  auto fetching = platform::run_blocking(
      runtime, [&client = state.client, request] { return client.get(request); });
  auto response = co_await std::move(fetching);
  if (!response || response->status != 200) co_return;

  auto fetched = verify_runtime_manifest(response->body, trust, now);
  // Unlike the cache file, a fetched manifest must also be valid at `now`, so an expired or
  // future-dated download is never adopted or written.
  if (!fetched || !check_manifest_validity(*fetched, now)) co_return;

  auto& current = state.cache.verified;
  // Example: holding revision 4, a fetched 5 is written to the cache file, then adopted; if the
  // write fails memory keeps 4. A fetched 3, or a 4 with another payload, is dropped.
  if (!current || fetched->manifest.revision > current->manifest.revision) {
    const std::string text =
        compact_envelope_text({fetched->keyId, fetched->payload, fetched->signature});
    auto writing =
        platform::run_blocking(runtime, [path, text] { return write_cache_file(path, text); });
    auto written = co_await std::move(writing);
    if (!written) co_return;
    current = std::move(fetched).value();
  } else if (fetched->manifest.revision == current->manifest.revision &&
             fetched->payload == current->payload) {
    // Same revision and identical payload: memory takes the fetched envelope, whose signature may
    // differ, while the cache file is not rewritten.
    current = std::move(fetched).value();
  }
}

// Monotonic clock: an attempt begun at t answers true at t+59 s and false at t+60 s.
bool fetched_recently(const RuntimeManifests& state) {
  return state.cache.last_fetch &&
         state.clock.monotonic_now() - *state.cache.last_fetch < kFreshness;
}

}  // namespace

asio::awaitable<Result<ContractsRecord, WalletError>> load_runtime_manifest(
    const CallingView& caller, RuntimeManifests& state, platform::Runtime& runtime,
    const std::filesystem::path& data_dir) {
  // The caller check comes first, so a page other than the local wallet gets the guard's own
  // error, not the manifest error, and no state is touched.
  QUILL_CO_TRY_VOID(policy::require_local_wallet(caller));
  if (data_dir.empty()) co_return manifest_error();
  const std::filesystem::path path = data_dir / kCacheFileName;

  // Held to the end of the load, network wait included, so concurrent loads run one after another
  // and a later one usually finds last_fetch fresh and skips the network.
  auto guard = co_await state.mutex.lock();

  auto trust = read_trust(state.trust_text);
  if (!trust) co_return manifest_error();
  // One clock reading serves disk verification, the refresh and the first validity check.
  const auto now = state.clock.unix_now();
  if (!now) co_return manifest_error();

  if (!state.cache.disk_checked) {
    auto read = co_await read_disk_cache(state, runtime, path, *trust, *now);
    QUILL_CO_TRY_VOID(std::move(read));
  }
  if (!fetched_recently(state)) {
    co_await refresh_from_network(state, runtime, path, *trust, *now);
  }

  if (!state.cache.verified || !check_manifest_validity(*state.cache.verified, *now)) {
    co_return manifest_error();
  }
  // The clock is read again after the possible network wait: with expiresAt 1000, now 998 and a 3
  // s fetch, answered_at is 1001 and the answer is the manifest error although the first check
  // passed.
  const auto answered_at = state.clock.unix_now();
  if (!answered_at) co_return manifest_error();
  co_return check_manifest_validity(*state.cache.verified, *answered_at);
}

}  // namespace quill::runtime_manifest
