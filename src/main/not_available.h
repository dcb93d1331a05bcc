#pragma once

#include "broker/wallet_error.h"

namespace quill::commands {

// The answer of a command whose body this build does not have yet.
inline WalletError not_available_error() {
  return invalid_params_error("This command is not available yet.");
}

}  // namespace quill::commands
