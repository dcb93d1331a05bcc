#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill {

// The error of every own command except desktop_metrics.
struct WalletError {
  int32_t code = 0;
  std::string message;

  bool operator==(const WalletError&) const = default;
};

// The codes of the shell's own refusals. The other half of the codes the market sees, those the
// wallet page answers with, is web/wallet/base/errors.js.
inline constexpr int32_t kUserRejectedCode = 4001;
inline constexpr int32_t kInvalidParamsCode = -32602;

WalletError invalid_params_error(std::string message);
WalletError wallet_cancelled_error();

// {"code", "message"} in that order.
nlohmann::ordered_json serialize_wallet_error(const WalletError& error);

// Reads an optional `failure` argument: absent or null gives no error. A refusal carries the
// reader's reason, for the command frame's argument error.
Result<std::optional<WalletError>> deserialize_wallet_error(const nlohmann::json* value);

}  // namespace quill
