#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "command/calling_view.h"
#include "platform/async/runtime.h"
#include "storage/storage_commands.h"

namespace quill::storage::testing {

inline const FixedCallingView kWalletPage{"wallet", "quill://localhost/wallet.html"};

// Runs the storage commands the way the dispatcher does: as tasks of a real run-time, sharing one
// storage lock.
class CommandRunner {
 public:
  explicit CommandRunner(StorageLocation where) : where_(std::move(where)) {}

  Result<nlohmann::json, WalletError> get(const std::string& key,
                                          const CallingView& caller = kWalletPage) {
    return run(storage_get(caller, runtime_, storage_lock_, where_, key));
  }
  Result<nlohmann::json, WalletError> set(const std::string& key, const std::string& value,
                                          const CallingView& caller = kWalletPage) {
    return run(storage_set(caller, runtime_, storage_lock_, where_, key, value));
  }
  Result<nlohmann::json, WalletError> remove(const std::string& key,
                                             const CallingView& caller = kWalletPage) {
    return run(storage_delete(caller, runtime_, storage_lock_, where_, key));
  }

 private:
  Result<nlohmann::json, WalletError> run(
      asio::awaitable<Result<nlohmann::json, WalletError>> command) {
    // Futures need a default-constructible value.
    auto wrapped =
        [](auto command) -> asio::awaitable<std::optional<Result<nlohmann::json, WalletError>>> {
      co_return co_await std::move(command);
    };
    return *asio::co_spawn(runtime_.executor(), wrapped(std::move(command)), asio::use_future)
                .get();
  }

  StorageLocation where_;
  platform::Runtime runtime_{1, 1};
  std::mutex storage_lock_;
};

// "ok" for a success, else the error's message, so tables can state either outcome in one column.
inline std::string outcome(const Result<nlohmann::json, WalletError>& result) {
  return result ? std::string("ok") : result.error().message;
}

}  // namespace quill::storage::testing
