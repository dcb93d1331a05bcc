#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "command/wallet_error.h"
#include "runtime_manifest/formats.h"

namespace quill::runtime_manifest {

// A manifest that passed verification, with the envelope's strings unchanged so that the cache
// file can be written back exactly and a later envelope compared payload for payload.
struct VerifiedRuntimeManifest {
  std::string keyId;
  std::string payload;
  std::string signature;
  Manifest manifest;
};

// What the wallet page is told: the runtimes of the supported policy, in manifest order.
struct ContractsRecord {
  std::vector<Runtime> runtimes;
  std::uint64_t revision = 0;
  std::uint64_t expiresAt = 0;
};

inline constexpr std::string_view kSigningContext = "quillmarket/runtime-manifest/v1";
inline constexpr std::string_view kManifestSchema = "quillmarket.runtime-manifest.v1";
inline constexpr std::string_view kSupportedPolicy = "v6-packs-v1";
inline constexpr std::uint64_t kMaxRevision = (std::uint64_t{1} << 53) - 1;
inline constexpr std::uint64_t kClockAllowanceSeconds = 300;
inline constexpr std::uint64_t kMaxLifetimeSeconds = 7'776'000;
inline constexpr std::size_t kMaxRuntimes = 256;

// The one error of every manifest refusal (-32602).
WalletError manifest_error();

// Decides whether `text` is a genuine, well-formed manifest for this chain signed with the
// trust record's key. `now` is UNIX seconds; expiry is not checked here.
Result<VerifiedRuntimeManifest, WalletError> verify_runtime_manifest(std::string_view text,
                                                                     const Trust& trust,
                                                                     std::uint64_t now);

// Decides whether a verified manifest may be used at `now` and copies the supported runtimes.
Result<ContractsRecord, WalletError> check_manifest_validity(
    const VerifiedRuntimeManifest& verified, std::uint64_t now);

// 1 to 128 bytes, each A-Z, a-z, 0-9, "_" or "-".
bool is_runtime_identifier(std::string_view text);
// "0x" and exactly 2n lower-case hex digits, not all zero.
bool is_nonzero_hex(std::string_view text, std::size_t n);
// True when one of the runtime's five contracts has no valid code hash entry.
bool find_unapproved_contract(const Runtime& runtime);
std::vector<Runtime> filter_supported_runtimes(const std::vector<Runtime>& runtimes);

}  // namespace quill::runtime_manifest
