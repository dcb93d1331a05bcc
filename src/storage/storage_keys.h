#pragma once

#include <cstddef>
#include <string_view>

namespace quill::storage {

inline constexpr std::string_view kVaultKey = "quillmarket.wallet.v1";
inline constexpr std::string_view kActiveMarkerKey = "quillmarket.wallet.active.v1";
// Every key with this prefix is a recovery record; the installer counts files named so.
inline constexpr std::string_view kRecoveryRoutePrefix = "quillmarket.broadcast.";

inline constexpr std::size_t kMaxStorageValueBytes = 80'000;

// True for the two wallet keys and for "quillmarket.broadcast.v1.4663.0x" followed by exactly 40
// hex digits of either case.
bool is_storage_key(std::string_view key);

// Keys with the recovery prefix go to the recovery files, all others to the credential store;
// the key is checked only afterwards, so a refused key gets the message of its route.
bool takes_recovery_route(std::string_view key);

}  // namespace quill::storage
