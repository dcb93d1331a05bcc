/*
 * Keeps the wallet keys as items of the system credential store, one item per storage key under a
 * service name. Each operation first validates the key and builds the store entry. A read gives
 * null for a missing item and fails on a store error or a non-UTF-8 secret. The vault key can be
 * written only while no vault is stored.
 */
#include "storage/credential_route.h"

#include <optional>

#include "base/try.h"
#include "platform/secret_service.h"
#include "storage/storage_keys.h"
#include "storage/utf8_text.h"

namespace quill::storage {
namespace {

using platform::CredentialEntry;

Result<CredentialEntry, WalletError> credential_entry(const std::string& service,
                                                      const std::string& key) {
  // The key is validated before the store is touched, so a bad key fails the same way whether or
  // not the store is available.
  if (!is_storage_key(key)) return invalid_params_error("Invalid storage key.");
  auto entry = platform::make_credential_entry(service, key);
  if (!entry) return invalid_params_error("The system credential store is unavailable.");
  return std::move(entry).value();
}

// The stored secret as text: nothing when no item matches; a secret that is not UTF-8 is a
// failed read. The failure's detail is dropped.
Result<std::optional<std::string>, Unit> read_text(const CredentialEntry& entry) {
  auto secret = platform::read_credential(entry);
  if (!secret) return fail(Unit{});
  // A store error and a secret that is not UTF-8 give the same failure; an absent item is success
  // with no value.
  if (secret->has_value() && !is_valid_utf8(**secret)) return fail(Unit{});
  return std::move(secret).value();
}

}  // namespace

Result<nlohmann::json, WalletError> credential_get(const std::string& service,
                                                   const std::string& key) {
  QUILL_TRY(entry, credential_entry(service, key));
  auto text = read_text(entry);
  if (!text) {
    return fail(invalid_params_error(
        "Wallet storage could not be read. Unlock your system credential store."));
  }
  // A missing item is answered with JSON null, not an error.
  if (!text->has_value()) return nlohmann::json(nullptr);
  return nlohmann::json(std::move(**text));
}

Result<nlohmann::json, WalletError> credential_set(const std::string& service,
                                                   const std::string& key,
                                                   const std::string& value) {
  QUILL_TRY(entry, credential_entry(service, key));
  // The vault is written only while none exists: replacing it takes an explicit delete first.
  if (key == kVaultKey) {
    auto existing = read_text(entry);
    if (!existing) return invalid_params_error("Wallet storage could not be read.");
    if (existing->has_value()) return invalid_params_error("A wallet already exists.");
  }
  // Any failure of the store write gives one message, whatever its cause.
  if (!platform::write_credential(entry, value)) {
    return invalid_params_error("Wallet could not be saved in the system credential store.");
  }
  return nlohmann::json(nullptr);
}

Result<nlohmann::json, WalletError> credential_delete(const std::string& service,
                                                      const std::string& key) {
  QUILL_TRY(entry, credential_entry(service, key));
  if (!platform::delete_credential(entry)) {
    return invalid_params_error("Wallet storage could not be removed.");
  }
  return nlohmann::json(nullptr);
}

}  // namespace quill::storage
