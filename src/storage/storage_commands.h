#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "command/calling_view.h"
#include "command/wallet_error.h"
#include "platform/async/runtime.h"

namespace quill::storage {

// Where the storage commands keep their data: recovery records under the application data
// directory, wallet keys in the credential store under the service name.
struct StorageLocation {
  std::filesystem::path data_directory;
  std::string credential_service;
};

// The three storage commands of the wallet page. Each refuses every caller but the local wallet
// page, runs on the blocking pool and holds `storage_lock` for its whole run. `storage_get`
// answers the stored text or null; the others answer null.
asio::awaitable<Result<nlohmann::json, WalletError>> storage_get(const CallingView& caller,
                                                                 platform::Runtime& runtime,
                                                                 std::mutex& storage_lock,
                                                                 const StorageLocation& where,
                                                                 std::string key);
asio::awaitable<Result<nlohmann::json, WalletError>> storage_set(
    const CallingView& caller, platform::Runtime& runtime, std::mutex& storage_lock,
    const StorageLocation& where, std::string key, std::string value);
asio::awaitable<Result<nlohmann::json, WalletError>> storage_delete(const CallingView& caller,
                                                                    platform::Runtime& runtime,
                                                                    std::mutex& storage_lock,
                                                                    const StorageLocation& where,
                                                                    std::string key);

}  // namespace quill::storage
