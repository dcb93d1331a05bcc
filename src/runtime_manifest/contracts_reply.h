#pragma once

#include <nlohmann/json.hpp>

#include "runtime_manifest/verification.h"

namespace quill::runtime_manifest {

// The reply of wallet_contracts: {"revision", "expiresAt", "runtimes": [{"id", "policy",
// "market", "factory", "pot", "pool", "entropy", "codeHashes"}]}; dump() gives the compact text.
nlohmann::ordered_json contracts_reply(const ContractsRecord& contracts);

}  // namespace quill::runtime_manifest
