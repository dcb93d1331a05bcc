/*
 * Signs runtime manifests in tests with a fresh libsodium Ed25519 key pair per TestSigner and
 * builds manifest JSON for them to sign. The trust record and the trust text carry the same fixed
 * key id and the base64 public key, so a verifier can check this signer's envelopes. sign prefixes
 * the payload with a fixed context string before signing, and envelope packs the key id, the
 * payload and the signature. The helpers derive every address and hash from small counters, so two
 * runtimes never share one.
 */
#include "support/manifest_signing.h"

#include <cstdio>
#include <stdexcept>

#include <sodium.h>

namespace quill::runtime_manifest::testing {
namespace {

std::string to_base64(const unsigned char* bytes, std::size_t length) {
  // sodium_base64_ENCODED_LEN counts a terminating NUL, which pop_back then drops.
  std::string text(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

}  // namespace

TestSigner::TestSigner() {
  // sodium_init must succeed before any other call. Each signer gets a new random pair, so its
  // signatures verify only with its own public key.
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  crypto_sign_keypair(public_key_, secret_key_);
}

std::string TestSigner::public_key_base64() const {
  return to_base64(public_key_, sizeof public_key_);
}

Trust TestSigner::trust(std::string url) const {
  return Trust{"quill-market-runtime-1", public_key_base64(), std::move(url)};
}

std::string TestSigner::trust_text(std::string url) const {
  nlohmann::ordered_json trust = {
      {"keyId", "quill-market-runtime-1"}, {"publicKey", public_key_base64()}, {"url", url}};
  return trust.dump(2) + "\n";
}

std::string TestSigner::sign(std::string_view payload) const {
  // The signed bytes are the context string, one NUL byte and then the payload; a verifier must
  // rebuild exactly these bytes.
  std::string message = "quillmarket/runtime-manifest/v1";
  message.push_back('\0');
  message.append(payload);
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secret_key_);
  return to_base64(signature, sizeof signature);
}

std::string TestSigner::envelope(std::string_view payload) const {
  return compact_envelope_text({"quill-market-runtime-1", std::string(payload), sign(payload)});
}

std::string hex_of(std::uint64_t n, std::size_t digits) {
  char buffer[32];
  // snprintf always gives at least 16 digits, and digits is expected to be no less. For example,
  // hex_of(9, 40) turns "0000000000000009" into "0x" followed by 39 zeros and a 9.
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(n));
  std::string tail(buffer);
  return "0x" + std::string(digits - tail.size(), '0') + tail;
}

nlohmann::ordered_json make_runtime(unsigned n, std::string policy) {
  nlohmann::ordered_json runtime;
  runtime["id"] = "runtime-" + std::to_string(n);
  runtime["policy"] = std::move(policy);
  nlohmann::ordered_json hashes = nlohmann::ordered_json::object();
  const char* names[] = {"market", "factory", "pot", "pool", "entropy"};
  for (unsigned k = 0; k < 5; ++k) {
    // n*8+k+1 with k below 5 keeps runtimes apart: runtime 0 uses 1 to 5 and runtime 1 uses 9 to
    // 13. The same number gives the 40-digit address and its 64-digit code hash.
    const std::string address = hex_of(std::uint64_t{n} * 8 + k + 1, 40);
    runtime[names[k]] = address;
    hashes[address] = hex_of(std::uint64_t{n} * 8 + k + 1, 64);
  }
  runtime["codeHashes"] = std::move(hashes);
  return runtime;
}

nlohmann::ordered_json make_manifest(std::uint64_t now, std::uint64_t revision,
                                     unsigned runtime_count) {
  nlohmann::ordered_json manifest;
  manifest["schema"] = "quillmarket.runtime-manifest.v1";
  manifest["revision"] = revision;
  // The manifest is issued a minute before now and expires a day after it.
  manifest["issuedAt"] = now - 60;
  manifest["expiresAt"] = now + 86'400;
  manifest["chainId"] = 4663;
  manifest["sourceCommit"] = std::string(40, 'a');
  manifest["runtimes"] = nlohmann::ordered_json::array();
  for (unsigned n = 0; n < runtime_count; ++n) {
    manifest["runtimes"].push_back(make_runtime(n));
  }
  return manifest;
}

}  // namespace quill::runtime_manifest::testing
