#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quill::platform {

// One item of the desktop's credential store (freedesktop Secret Service), named by service, user
// name and target.
struct CredentialEntry {
  std::string service;
  std::string username;
  std::string target;
};

// An entry with the target "default"; fails when the service or the user name is empty.
Result<CredentialEntry, std::string> make_credential_entry(std::string service,
                                                           std::string username);

// The operations share one connection to the Secret Service with an encrypted session (insisted
// on), opened on first use and again once a call on it fails, so that a keyring restarted
// meanwhile answers as a new connection would. Each operation finds the entry's item (all
// collections by service, user name and target; else the default collection by service and user
// name whatever the target), unlocks it through the service when it is locked (which may prompt the
// user), and fails when more than one item matches. They block: call them from the blocking pool
// only. Errors carry detail for diagnosis, not for the user.

// The secret's bytes, or nothing when no item matches.
Result<std::optional<std::string>, std::string> read_credential(const CredentialEntry& entry);

// Replaces the secret of the matching item, or creates an item in the default collection.
Result<void, std::string> write_credential(const CredentialEntry& entry, std::string_view secret);

// True when an item was deleted, false when none matched.
Result<bool, std::string> delete_credential(const CredentialEntry& entry);

}  // namespace quill::platform
