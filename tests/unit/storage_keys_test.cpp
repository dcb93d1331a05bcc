/*
 * Checks the storage key grammar case by case. The two wallet keys and a lower-case recovery
 * prefix followed by 40 hex digits of either case are accepted. Refused are case changes
 * elsewhere, a trailing space, 39 or 41 digits, a non-hex digit, another number in place of 4663,
 * "0X", and the empty key. Recovery routing is checked to depend on the "quillmarket.broadcast."
 * prefix alone, even when the rest fails the grammar.
 */
#include <gtest/gtest.h>

#include <string>

#include "storage/storage_keys.h"

namespace quill::storage {
namespace {

// 40 hex digits.
const std::string kAccount = "0123456789abcdef0123456789abcdef01234567";
const std::string kRecoveryPrefix = "quillmarket.broadcast.v1.4663.0x";

TEST(StorageKeys, AcceptsExactlyTheKeyGrammar) {
  struct Case {
    std::string key;
    bool accepted;
  };
  const Case cases[] = {
      {"quillmarket.wallet.v1", true},
      {"quillmarket.wallet.active.v1", true},
      {kRecoveryPrefix + kAccount, true},
      {kRecoveryPrefix + "0123456789ABCDEF0123456789ABCDEF01234567", true},
      {"quillmarket.wallet.V1", false},
      {"quillmarket.wallet.v1 ", false},
      {"Quillmarket.wallet.active.v1", false},
      {kRecoveryPrefix + kAccount.substr(1), false},
      {kRecoveryPrefix + kAccount + "0", false},
      {kRecoveryPrefix + kAccount.substr(1) + "g", false},
      {"quillmarket.broadcast.v1.1.0x" + kAccount, false},
      {"quillmarket.broadcast.v1.4663.0X" + kAccount, false},
      {"QUILLMARKET.BROADCAST.V1.4663.0x" + kAccount, false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_storage_key(c.key), c.accepted) << c.key;
}

TEST(StorageKeys, RoutesByPrefixAlone) {
  EXPECT_TRUE(takes_recovery_route("quillmarket.broadcast."));
  EXPECT_TRUE(takes_recovery_route("quillmarket.broadcast.anything"));
  EXPECT_FALSE(takes_recovery_route("quillmarket.wallet.v1"));
  EXPECT_FALSE(takes_recovery_route("Quillmarket.broadcast.x"));
}

}  // namespace
}  // namespace quill::storage
