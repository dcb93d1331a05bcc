/*
 * Carries out the wallet page's get, set and delete storage commands. Each coroutine first checks
 * that the caller is the local wallet, then runs a blocking body on the runtime's pool. That body
 * holds the shared storage lock and picks a route by key prefix: recovery files under the data
 * directory, or the credential store under the service name. The lock serialises every storage
 * command across both routes, which the recovery directory's leftover cleanup and the vault's
 * exists-check depend on.
 */
#include "storage/storage_commands.h"

#include <optional>
#include <utility>

#include "base/try.h"
#include "platform/async/run_blocking.h"
#include "policy/caller_guards.h"
#include "storage/credential_route.h"
#include "storage/recovery_files.h"
#include "storage/storage_keys.h"

namespace quill::storage {
namespace {

using StorageResult = Result<nlohmann::json, WalletError>;

// Runs a body on the blocking pool; a body that ends abnormally is answered with a fixed message.
template <class Body>
asio::awaitable<StorageResult> run_body(platform::Runtime& runtime, Body body) {
  // try_run_blocking yields an empty optional when the body did not finish normally; that becomes
  // one fixed error.
  auto run = platform::try_run_blocking(runtime, std::move(body));
  std::optional<StorageResult> result = co_await std::move(run);
  if (!result) co_return invalid_params_error("Wallet storage failed.");
  co_return std::move(*result);
}

StorageResult storage_get_blocking(std::mutex& storage_lock, const StorageLocation& where,
                                   const std::string& key) {
  // The lock spans the route choice and the whole read or write, so no two storage commands
  // overlap.
  std::lock_guard hold(storage_lock);
  if (takes_recovery_route(key)) return recovery_get(where.data_directory, key);
  return credential_get(where.credential_service, key);
}

StorageResult storage_set_blocking(std::mutex& storage_lock, const StorageLocation& where,
                                   const std::string& key, const std::string& value) {
  std::lock_guard hold(storage_lock);
  if (takes_recovery_route(key)) return recovery_set(where.data_directory, key, value);
  return credential_set(where.credential_service, key, value);
}

StorageResult storage_delete_blocking(std::mutex& storage_lock, const StorageLocation& where,
                                      const std::string& key) {
  std::lock_guard hold(storage_lock);
  if (takes_recovery_route(key)) return recovery_delete(where.data_directory, key);
  return credential_delete(where.credential_service, key);
}

}  // namespace

asio::awaitable<StorageResult> storage_get(const CallingView& caller, platform::Runtime& runtime,
                                           std::mutex& storage_lock, const StorageLocation& where,
                                           std::string key) {
  QUILL_CO_TRY_VOID(policy::require_local_wallet(caller));
  // The lambda captures by reference. key lives in the coroutine frame, while storage_lock and
  // where must outlive the awaited call.
  co_return co_await run_body(runtime,
                              [&] { return storage_get_blocking(storage_lock, where, key); });
}

asio::awaitable<StorageResult> storage_set(const CallingView& caller, platform::Runtime& runtime,
                                           std::mutex& storage_lock, const StorageLocation& where,
                                           std::string key, std::string value) {
  QUILL_CO_TRY_VOID(policy::require_local_wallet(caller));
  // The size is checked before any blocking work. A value of exactly 80,000 bytes is accepted and
  // 80,001 is refused.
  if (value.size() > kMaxStorageValueBytes) {
    co_return invalid_params_error("Storage value too large.");
  }
  co_return co_await run_body(
      runtime, [&] { return storage_set_blocking(storage_lock, where, key, value); });
}

asio::awaitable<StorageResult> storage_delete(const CallingView& caller, platform::Runtime& runtime,
                                              std::mutex& storage_lock,
                                              const StorageLocation& where, std::string key) {
  QUILL_CO_TRY_VOID(policy::require_local_wallet(caller));
  co_return co_await run_body(runtime,
                              [&] { return storage_delete_blocking(storage_lock, where, key); });
}

}  // namespace quill::storage
