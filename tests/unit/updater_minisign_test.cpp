/*
 * Checks verify_minisign and verify_minisign_base64 against signatures made by the minisign tool
 * through the test support's MinisignKey. The suite makes one directory, two keys and a small
 * package file once, and every test reads those shared files. The signer key signs the package in
 * prehashed or legacy form, and each check hands the verifier the data, the signature file and a
 * public key file, raw or base64-encoded.
 */
#include <gtest/gtest.h>

#include "support/package_tools.h"
#include "updater/minisign.h"

namespace quill::updater {
namespace {

using updates::testing::MinisignKey;
using updates::testing::read_file;
using updates::testing::write_file;

class Minisign : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, so key generation happens a single time and the static
  // members below are shared by all of them.
  static void SetUpTestSuite() {
    directory = updates::testing::fresh_directory("updater-minisign");
    key = MinisignKey::generate(directory, "signer");
    other_key = MinisignKey::generate(directory, "other");
    package = directory / "package.deb";
    write_file(package, "not really a package, but bytes all the same\n");
  }

  static inline std::filesystem::path directory;
  static inline MinisignKey key;
  static inline MinisignKey other_key;
  static inline std::filesystem::path package;
};

TEST_F(Minisign, AcceptsTheToolsPrehashedAndLegacySignatures) {
  for (bool legacy : {false, true}) {
    // Passing true as sign's second argument makes the legacy form; both forms must verify with
    // the same public key.
    const auto signature = read_file(key.sign(package, legacy));
    EXPECT_TRUE(verify_minisign(read_file(package), signature, read_file(key.public_key)).ok())
        << (legacy ? "legacy" : "prehashed");
  }
}

TEST_F(Minisign, AcceptsTheBase64FormsTheFeedAndConfigurationCarry) {
  const auto signature = key.sign(package);
  EXPECT_TRUE(verify_minisign_base64(read_file(package),
                                     updates::testing::base64_of_file(signature),
                                     updates::testing::base64_of_file(key.public_key))
                  .ok());
}

TEST_F(Minisign, RefusesAChangedPackageCommentOrKey) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    const auto data = read_file(package);
    const auto signature = read_file(key.sign(package, legacy));
    const auto public_key = read_file(key.public_key);

    // One appended byte must break the signature over the data.
    EXPECT_FALSE(verify_minisign(data + "x", signature, public_key).ok());

    auto changed_comment = signature;
    const auto at = changed_comment.find("trusted comment: release");
    ASSERT_NE(at, std::string::npos);
    // The replacement keeps the length at 24 characters ("trusted comment: " is 17 plus "release"
    // is 7), so only one letter changes. The trusted comment is covered by the global signature,
    // so this must fail even though the data signature still matches.
    changed_comment.replace(at, 24, "trusted comment: releasf");
    EXPECT_FALSE(verify_minisign(data, changed_comment, public_key).ok());

    // Key mismatch is checked both ways: this signature with the other public key, and the other
    // key's signature with this public key.
    EXPECT_FALSE(verify_minisign(data, signature, read_file(other_key.public_key)).ok());
    EXPECT_FALSE(
        verify_minisign(data, read_file(other_key.sign(package, legacy)), public_key).ok());
  }
}

TEST_F(Minisign, RefusesMalformedFiles) {
  const auto data = read_file(package);
  const auto signature = read_file(key.sign(package));
  const auto public_key = read_file(key.public_key);
  EXPECT_FALSE(verify_minisign(data, "", public_key).ok());
  EXPECT_FALSE(verify_minisign(data, signature, "").ok());
  // The rfind starts at size() - 2 to skip the final newline, so the cut drops the whole last
  // line, the global signature.
  EXPECT_FALSE(verify_minisign(data,
                               signature.substr(0, signature.rfind('\n', signature.size() - 2)),
                               public_key)
                   .ok());
  // '%' is not a base64 character, so decoding fails before any verification.
  EXPECT_FALSE(verify_minisign_base64(data, "%%%", "%%%").ok());
}

}  // namespace
}  // namespace quill::updater
