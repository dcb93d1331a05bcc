/*
 * Defines which keys the storage commands accept: the vault key, the active-marker key, and
 * recovery keys made of a chain-specific prefix and exactly 40 hex digits. Routing uses only the
 * broader "quillmarket.broadcast." prefix.
 */
#include "storage/storage_keys.h"

#include <algorithm>
#include <string>

#include "command/chain.h"

namespace quill::storage {
namespace {

const std::string kRecoveryKeyPrefix = "quillmarket.broadcast.v1." + chain_id_decimal() + ".0x";
constexpr std::size_t kAccountHexDigits = 40;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_recovery_key(std::string_view key) {
  // "quillmarket.broadcast.v2.x" takes the recovery route but fails here, as do 39 or 41 digits
  // and an uppercase "0X".
  if (!key.starts_with(kRecoveryKeyPrefix)) return false;
  std::string_view digits = key.substr(kRecoveryKeyPrefix.size());
  return digits.size() == kAccountHexDigits &&
         std::all_of(digits.begin(), digits.end(), is_hex_digit);
}

}  // namespace

bool is_storage_key(std::string_view key) {
  return key == kVaultKey || key == kActiveMarkerKey || is_recovery_key(key);
}

bool takes_recovery_route(std::string_view key) { return key.starts_with(kRecoveryRoutePrefix); }

}  // namespace quill::storage
