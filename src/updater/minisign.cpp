/*
 * Checks minisign signatures with libsodium. The key file's second line and the signature file's
 * second and fourth lines are decoded from base64 into fixed-size records, and their fields are
 * copied into PublicKey and Signature. verify_minisign first requires matching key ids. It then
 * checks the Ed25519 signature over the data, or over the data's BLAKE2b digest when prehashed,
 * and last the global signature over the trusted comment. verify_minisign_base64 only unwraps an
 * outer base64 layer first.
 */
#include "updater/minisign.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <sodium.h>

#include "base/try.h"

namespace quill::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kKeyIdBytes = 8;
// Each record is two algorithm bytes, the 8-byte key id, then the key or signature: 2 + 8 + 32 =
// 42 bytes for a key, 2 + 8 + 64 = 74 for a signature.
constexpr std::size_t kPublicKeyRecordBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureRecordBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;

bool sodium_ready() {
  // sodium_init gives 0 on first success and 1 when already started, so both count as ready; the
  // function-local static runs it only once.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
  // Every 4 base64 characters give at most 3 bytes, so this always fits: 44 characters allow 36
  // bytes.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Nothing is skipped and `end` must reach the text's end, so a trailing newline or any stray
  // character makes decoding fail.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

// One trailing '\r' per line is dropped, and a final newline adds no empty line: "a\r\nb\n" gives
// "a" and "b". The views point into `text`.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    auto line = text.substr(0, newline);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return lines;
}

struct PublicKey {
  std::array<unsigned char, kKeyIdBytes> key_id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, kKeyIdBytes> key_id;
  std::array<unsigned char, crypto_sign_BYTES> signature;
  // Views the signature file's text, so a Signature must not outlive that text.
  std::string_view trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature;
};

Result<PublicKey, std::string> read_public_key(std::string_view file) {
  const auto lines = split_lines(file);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix))
    return fail(std::string("the public key is not a minisign key file"));
  const auto record = decode_base64(lines[1]);
  // The record must begin with 'E','d'; the key id follows at offset 2 and the key at offset 10.
  if (!record || record->size() != kPublicKeyRecordBytes || (*record)[0] != 'E' ||
      (*record)[1] != 'd')
    return fail(std::string("the public key is not an Ed25519 minisign key"));
  PublicKey key;
  std::copy_n(record->begin() + 2, kKeyIdBytes, key.key_id.begin());
  std::copy_n(record->begin() + 2 + kKeyIdBytes, key.key.size(), key.key.begin());
  return key;
}

Result<Signature, std::string> read_signature(std::string_view file) {
  const auto lines = split_lines(file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix))
    return fail(std::string("the signature is not a minisign signature file"));
  const auto record = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  if (!record || record->size() != kSignatureRecordBytes || !global ||
      global->size() != crypto_sign_BYTES)
    return fail(std::string("the signature's records have the wrong size"));
  Signature signature;
  // "ED" means the data's digest was signed and "Ed" the data itself; anything else is refused.
  const std::string_view algorithm(reinterpret_cast<const char*>(record->data()), 2);
  if (algorithm == "ED")
    signature.prehashed = true;
  else if (algorithm != "Ed")
    return fail(std::string("the signature's algorithm is unknown"));
  std::copy_n(record->begin() + 2, kKeyIdBytes, signature.key_id.begin());
  std::copy_n(record->begin() + 2 + kKeyIdBytes, crypto_sign_BYTES, signature.signature.begin());
  // Only the prefix is stripped, so the comment keeps every byte that was signed.
  signature.trusted_comment = lines[2].substr(kTrustedPrefix.size());
  std::copy_n(global->begin(), crypto_sign_BYTES, signature.global_signature.begin());
  return signature;
}

bool ed25519_verify(const unsigned char* signature, const unsigned char* message,
                    std::size_t length, const PublicKey& key) {
  return crypto_sign_verify_detached(signature, message, length, key.key.data()) == 0;
}

}  // namespace

Result<void, std::string> verify_minisign(std::string_view data, std::string_view signature_file,
                                          std::string_view public_key_file) {
  if (!sodium_ready()) return fail(std::string("libsodium could not start"));
  QUILL_TRY(key, read_public_key(public_key_file));
  QUILL_TRY(signature, read_signature(signature_file));
  if (signature.key_id != key.key_id)
    return fail(std::string("the signature was made with another key"));

  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  bool valid = false;
  if (signature.prehashed) {
    // A prehashed signature covers the 64-byte unkeyed BLAKE2b digest of the data, not the data.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest;
    crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
    valid = ed25519_verify(signature.signature.data(), digest.data(), digest.size(), key);
  } else {
    valid = ed25519_verify(signature.signature.data(), bytes, data.size(), key);
  }
  if (!valid) return fail(std::string("the signature does not match the data"));

  // The global signature covers the 64 signature bytes followed by the trusted comment, which
  // binds the comment to this signature.
  std::vector<unsigned char> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (!ed25519_verify(signature.global_signature.data(), signed_comment.data(),
                      signed_comment.size(), key))
    return fail(std::string("the trusted comment is not signed"));
  return {};
}

Result<void, std::string> verify_minisign_base64(std::string_view data,
                                                 std::string_view signature_base64,
                                                 std::string_view public_key_base64) {
  if (!sodium_ready()) return fail(std::string("libsodium could not start"));
  // Each argument decodes to a whole file's text, which verify_minisign parses and whose records
  // it decodes again.
  const auto signature = decode_base64(signature_base64);
  const auto key = decode_base64(public_key_base64);
  if (!signature || !key) return fail(std::string("a signature or key is not valid base64"));
  return verify_minisign(
      data, std::string_view(reinterpret_cast<const char*>(signature->data()), signature->size()),
      std::string_view(reinterpret_cast<const char*>(key->data()), key->size()));
}

}  // namespace quill::updater
