/*
 * Checks the compiled-in shell assets from several sides: table lookup and decompression, the
 * script hashes the page policy lists, the local scheme's responses, the policy string's layout,
 * and the compiled context built from them. asset() chains find_asset into decompress_asset, so a
 * missing path and a failed decompression both read as nullopt. hash_source recomputes a script's
 * policy hash, so the stored hashes are compared against the scripts' real bytes.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "deployment_config.h"
#include "main/compiled_context.h"
#include "shell/asset_table.h"
#include "shell/content_security_policy.h"
#include "shell/local_scheme.h"

namespace quill {
namespace {

std::optional<std::string> asset(std::string_view path) {
  const auto* found = shell::find_asset(path);
  return found ? shell::decompress_asset(*found) : std::nullopt;
}

// Builds a script-src source expression: the SHA-256 of the text in standard padded Base64,
// wrapped as 'sha256-…' in single quotes.
std::string hash_source(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // The encoded length counts the terminating NUL, so the buffer holds the 44 characters for a
  // 32-byte digest plus one.
  char base64[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

TEST(AssetTable, HoldsTheThirteenPagesAndIdenticalIndexAndWallet) {
  EXPECT_EQ(shell::kAssetTable.size(), 13u);
  for (const auto& entry : shell::kAssetTable) EXPECT_TRUE(asset(entry.path)) << entry.path;
  ASSERT_TRUE(asset("/index.html"));
  // Comparing the optionals compares the decompressed bytes, so both paths must hold the same
  // content.
  EXPECT_EQ(asset("/index.html"), asset("/wallet.html"));
  EXPECT_EQ(shell::find_asset("/missing.js"), nullptr);
  // Lookup is by exact path, so a path without its leading slash finds nothing.
  EXPECT_EQ(shell::find_asset("wallet.html"), nullptr);
}

TEST(AssetTable, ScriptHashesAreTheScriptsDigestsInOrder) {
  ASSERT_GE(sodium_init(), 0);
  const char* scripts[] = {"/updater.js", "/metrics.js", "/wallet.js", "/bridge.js"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(shell::kCspScriptHashes[i], hash_source(asset(scripts[i]).value())) << scripts[i];
    // 53 = one quote + "sha256-" (7) + 44 Base64 characters + one quote; hash i pairs with script
    // i, so the table's order matters.
    EXPECT_EQ(shell::kCspScriptHashes[i].size(), 53u);
  }
}

TEST(LocalScheme, AnswersEveryAssetWithThePolicyAndNothingElse) {
  for (const auto& entry : shell::kAssetTable) {
    auto response = shell::local_response("policy text", "localhost", entry.path);
    ASSERT_TRUE(response) << entry.path;
    EXPECT_EQ(response->headers.at("Content-Security-Policy"), "policy text") << entry.path;
    // Without it, style sheets are refused under nosniff.
    EXPECT_EQ(response->headers.at("Content-Type"), entry.mime_type) << entry.path;
    EXPECT_EQ(response->mime_type, entry.mime_type);
    EXPECT_EQ(response->body, asset(entry.path));
  }
  // An unknown path, a host other than localhost and any query string are each refused.
  EXPECT_FALSE(shell::local_response("p", "localhost", "/missing.html"));
  EXPECT_FALSE(shell::local_response("p", "elsewhere", "/wallet.html"));
  EXPECT_FALSE(shell::local_response("p", "localhost", "/wallet.html?x"));
}

TEST(LocalPagePolicy, ListsTheDirectivesInOrder) {
  std::array<std::string_view, 4> hashes = {"'sha256-a'", "'sha256-b'", "'sha256-c'", "'sha256-d'"};
  EXPECT_EQ(
      shell::local_page_policy(
          {"img.example", "api.example", "social.example", "https://rpc.example/chain"}, hashes),
      "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b' 'sha256-c' 'sha256-d'; "
      "style-src 'self'; img-src 'self' data: https://img.example https://api.example "
      "https://social.example; connect-src ipc: http://ipc.localhost https://rpc.example/chain "
      "https://api.example; object-src 'none'; frame-src 'none'; base-uri 'none'; "
      "form-action 'none'");
}

TEST(CompiledContext, CarriesGrantsPolicyAndIcon) {
  auto context = config::build_compiled_context();
  ASSERT_TRUE(context.ok()) << context.error();
  EXPECT_EQ(context->grants.size(), 18u);
  // Index 3 is bridge.js's hash, so the context's policy must carry the script hashes.
  EXPECT_NE(context->local_page_policy.find(shell::kCspScriptHashes[3]), std::string::npos);
  // A PNG signature.
  ASSERT_GT(context->window_icon_png.size(), 8u);
  EXPECT_EQ(context->window_icon_png[1], 'P');
  // Only a test build carries a trusted certificate.
  EXPECT_EQ(context->trusted_certificate_pem.empty(), !deployment::kTestBuild);
}

}  // namespace
}  // namespace quill
