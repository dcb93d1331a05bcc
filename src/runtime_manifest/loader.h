#pragma once

#include <filesystem>

#include <asio/awaitable.hpp>

#include "base/result.h"
#include "command/calling_view.h"
#include "command/wallet_error.h"
#include "platform/async/runtime.h"
#include "runtime_manifest/runtime_manifests.h"
#include "runtime_manifest/verification.h"

namespace quill::runtime_manifest {

inline constexpr const char* kCacheFileName = "runtime-manifest.json";

// Answers the approved contracts for the local wallet page: from the cache file on the first
// load of the process, then from memory, refreshed from the trust record's URL at most once a
// minute. A fetched manifest is adopted only with a higher revision (written to the cache file
// first) or the identical payload. Every failure after the caller check is the manifest error.
asio::awaitable<Result<ContractsRecord, WalletError>> load_runtime_manifest(
    const CallingView& caller, RuntimeManifests& state, platform::Runtime& runtime,
    const std::filesystem::path& data_dir);

}  // namespace quill::runtime_manifest
