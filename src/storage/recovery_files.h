#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "command/wallet_error.h"

namespace quill::storage {

// The recovery records, one file per key in the directory "recovery" of `data_dir`. Blocking; the
// caller holds the storage lock. The first call of a run on a directory removes the temporary
// files of writes that a crash cut short.
Result<nlohmann::json, WalletError> recovery_get(const std::filesystem::path& data_dir,
                                                 const std::string& key);
Result<nlohmann::json, WalletError> recovery_set(const std::filesystem::path& data_dir,
                                                 const std::string& key, const std::string& value);
Result<nlohmann::json, WalletError> recovery_delete(const std::filesystem::path& data_dir,
                                                    const std::string& key);

// False while the recovery directory holds an entry named as a recovery record, or when it
// cannot be listed; a missing directory is clear. Temporary files do not count. Hold the storage
// lock while asking, so that no write is half done.
bool recovery_directory_is_clear(const std::filesystem::path& data_dir);

}  // namespace quill::storage
