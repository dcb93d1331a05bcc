#pragma once

#include <filesystem>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "command/calling_view.h"
#include "command/wallet_error.h"
#include "platform/async/runtime.h"
#include "runtime_manifest/runtime_manifests.h"

namespace quill::runtime_manifest {

// The command body: the approved contracts for the local wallet page as the compact reply of
// contracts_reply, or a WalletError.
asio::awaitable<Result<nlohmann::ordered_json, WalletError>> wallet_contracts(
    const CallingView& caller, RuntimeManifests& state, platform::Runtime& runtime,
    const std::filesystem::path& data_dir);

}  // namespace quill::runtime_manifest
