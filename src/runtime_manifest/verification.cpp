/*
 * Decides whether a signed runtime manifest may be trusted and used. verify_runtime_manifest
 * checks size, key id and a libsodium Ed25519 signature over the raw payload before parsing it,
 * then the manifest's fields and every runtime; check_manifest_validity adds the expiry test at a
 * given time and keeps the runtimes of the supported policy. Every refusal is the same
 * manifest_error.
 */
#include "runtime_manifest/verification.h"

#include <array>
#include <limits>
#include <mutex>
#include <unordered_set>

#include <sodium.h>

#include "command/chain.h"

namespace quill::runtime_manifest {
namespace {

// Clamps at the maximum instead of wrapping, e.g. a = max - 10 and b = 300 give max, so the
// issuedAt checks compare against the top value rather than a wrapped small one.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// sodium_init runs once per process through call_once; later calls return the remembered outcome,
// and a failed init makes every signature check fail.
bool sodium_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

// Standard base64 with required, canonical padding and no other characters: the decoded bytes
// must encode back to exactly the same text.
Result<std::string> decode_base64_strict(std::string_view text) {
  // Three bytes per four characters plus three spare, e.g. a 44-character key gives a 36-byte
  // buffer for its 32 decoded bytes.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, the decoder can stop at a character it cannot use instead of
  // failing, so end must also reach the text's end.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail(std::string("not base64"));
  }
  bytes.resize(length);
  std::string encoded(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(),
                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.resize(encoded.size() - 1);  // the terminating NUL
  // E.g. "QQ==" and "QR==" decode to the same single byte, but only "QQ==" encodes back, so each
  // byte string has exactly one accepted spelling.
  if (encoded != text) {
    return fail(std::string("not canonical base64"));
  }
  return bytes;
}

bool signature_holds(const std::string& signature, const std::string& public_key,
                     std::string_view payload) {
  // libsodium's Ed25519 sizes, 64-byte signature and 32-byte key; a wrong length is refused before
  // any signing call.
  if (signature.size() != crypto_sign_BYTES || public_key.size() != crypto_sign_PUBLICKEYBYTES ||
      !sodium_ready()) {
    return false;
  }
  // The signed message is kSigningContext, one NUL byte, then the payload exactly as received, so
  // the signature covers the context as well as the payload.
  std::string message;
  message.reserve(kSigningContext.size() + 1 + payload.size());
  message.append(kSigningContext);
  message.push_back('\0');
  message.append(payload);
  return crypto_sign_verify_detached(
             reinterpret_cast<const unsigned char*>(signature.data()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
             reinterpret_cast<const unsigned char*>(public_key.data())) == 0;
}

bool is_lower_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool is_source_commit(std::string_view text) {
  if (text.size() != 40) return false;
  for (char c : text) {
    if (!is_lower_hex_digit(c)) return false;
  }
  return true;
}

bool addresses_pairwise_different(const Runtime& runtime) {
  const std::array<const std::string*, 5> addresses = {
      &runtime.market, &runtime.factory, &runtime.pot, &runtime.pool, &runtime.entropy};
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    for (std::size_t j = i + 1; j < addresses.size(); ++j) {
      if (*addresses[i] == *addresses[j]) return false;
    }
  }
  return true;
}

// Ids and market addresses must be unique across runtimes; with five distinct addresses each found
// in codeHashes and exactly five entries, a runtime's map holds those five addresses and nothing
// else.
bool runtimes_pass(const std::vector<Runtime>& runtimes) {
  std::unordered_set<std::string_view> ids;
  std::unordered_set<std::string_view> markets;
  for (const Runtime& runtime : runtimes) {
    if (!is_runtime_identifier(runtime.id) || !is_runtime_identifier(runtime.policy) ||
        !ids.insert(runtime.id).second || !markets.insert(runtime.market).second ||
        !addresses_pairwise_different(runtime) || runtime.codeHashes.size() != 5 ||
        find_unapproved_contract(runtime)) {
      return false;
    }
  }
  return true;
}

// With now = 1000, issuedAt may be at most 1300 and expiresAt must lie above it by at most
// kMaxLifetimeSeconds; a wrong schema, chain id or out-of-range revision refuses the whole
// manifest.
bool manifest_passes(const Manifest& manifest, std::uint64_t now) {
  return manifest.schema == kManifestSchema && manifest.chainId == kChainId &&
         manifest.revision >= 1 && manifest.revision <= kMaxRevision &&
         manifest.issuedAt <= saturating_add(now, kClockAllowanceSeconds) &&
         manifest.expiresAt > manifest.issuedAt &&
         manifest.expiresAt - manifest.issuedAt <= kMaxLifetimeSeconds &&
         manifest.runtimes.size() <= kMaxRuntimes && is_source_commit(manifest.sourceCommit) &&
         runtimes_pass(manifest.runtimes);
}

}  // namespace

WalletError manifest_error() {
  return invalid_params_error(
      "Contract approvals could not be verified. Refresh the market and try again.");
}

Result<VerifiedRuntimeManifest, WalletError> verify_runtime_manifest(std::string_view text,
                                                                     const Trust& trust,
                                                                     std::uint64_t now) {
  if (text.size() > MAX_MANIFEST_BYTES) return manifest_error();
  auto envelope = read_envelope(text);
  if (!envelope || envelope->keyId != trust.keyId) return manifest_error();
  auto public_key = decode_base64_strict(trust.publicKey);
  if (!public_key) return manifest_error();
  auto signature = decode_base64_strict(envelope->signature);
  if (!signature || !signature_holds(*signature, *public_key, envelope->payload)) {
    return manifest_error();
  }
  auto manifest = read_manifest(envelope->payload);
  if (!manifest || !manifest_passes(*manifest, now)) return manifest_error();
  return VerifiedRuntimeManifest{std::move(envelope->keyId), std::move(envelope->payload),
                                 std::move(envelope->signature), std::move(*manifest)};
}

Result<ContractsRecord, WalletError> check_manifest_validity(
    const VerifiedRuntimeManifest& verified, std::uint64_t now) {
  const Manifest& manifest = verified.manifest;
  // Refused once now reaches expiresAt (now 1000 with expiresAt 1000 fails) or while issuedAt lies
  // more than kClockAllowanceSeconds ahead of now.
  if (now >= manifest.expiresAt ||
      saturating_add(now, kClockAllowanceSeconds) < manifest.issuedAt) {
    return manifest_error();
  }
  // Runtimes of other policies are left out; a manifest with none of the supported policy still
  // passes, giving an empty list.
  return ContractsRecord{filter_supported_runtimes(manifest.runtimes), manifest.revision,
                         manifest.expiresAt};
}

bool is_runtime_identifier(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  for (char c : text) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

bool is_nonzero_hex(std::string_view text, std::size_t n) {
  // With n = 20 the text must be 42 characters; "0x" and 40 zeros has the right form but is
  // refused, as is any upper-case digit.
  if (text.size() != 2 * n + 2 || !text.starts_with("0x")) return false;
  bool nonzero = false;
  for (char c : text.substr(2)) {
    if (!is_lower_hex_digit(c)) return false;
    nonzero = nonzero || c != '0';
  }
  return nonzero;
}

// Each address must be 20-byte hex and map to a 32-byte hex hash; the first failing address ends
// the search with true.
bool find_unapproved_contract(const Runtime& runtime) {
  for (const std::string* address :
       {&runtime.market, &runtime.factory, &runtime.pot, &runtime.pool, &runtime.entropy}) {
    if (!is_nonzero_hex(*address, 20)) return true;
    auto entry = runtime.codeHashes.find(*address);
    if (entry == runtime.codeHashes.end() || !is_nonzero_hex(entry->second, 32)) return true;
  }
  return false;
}

std::vector<Runtime> filter_supported_runtimes(const std::vector<Runtime>& runtimes) {
  std::vector<Runtime> supported;
  for (const Runtime& runtime : runtimes) {
    if (runtime.policy == kSupportedPolicy) supported.push_back(runtime);
  }
  return supported;
}

}  // namespace quill::runtime_manifest
