#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "command/wallet_error.h"

namespace quill::storage {

// The wallet keys, kept as items of the credential store under `service`. Blocking.
Result<nlohmann::json, WalletError> credential_get(const std::string& service,
                                                   const std::string& key);
Result<nlohmann::json, WalletError> credential_set(const std::string& service,
                                                   const std::string& key,
                                                   const std::string& value);
Result<nlohmann::json, WalletError> credential_delete(const std::string& service,
                                                      const std::string& key);

}  // namespace quill::storage
