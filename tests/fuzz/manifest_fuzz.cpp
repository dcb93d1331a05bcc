// Feeds arbitrary envelopes to verify_runtime_manifest. An input starting with byte 1 is taken as a
// payload and signed with the fuzzer's own key first, so that the manifest reader and the checks
// behind the signature are reached too.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime_manifest/contracts_reply.h"
#include "runtime_manifest/verification.h"

namespace {

using namespace quill::runtime_manifest;

constexpr std::uint64_t kNow = 1'750'000'000;

struct Signer {
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  Trust trust;

  Signer() {
    if (sodium_init() < 0) __builtin_trap();
    crypto_sign_keypair(public_key, secret_key);
    trust = {"quill-market-runtime-1", base64(public_key, sizeof public_key),
             "https://127.0.0.12/quillchain/market/runtime-manifest/v1.json"};
  }

  static std::string base64(const unsigned char* bytes, std::size_t length) {
    std::string text(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();
    return text;
  }

  std::string envelope(std::string_view payload) const {
    std::string message(kSigningContext);
    message.push_back('\0');
    message.append(payload);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secret_key);
    return compact_envelope_text(
        {trust.keyId, std::string(payload), base64(signature, sizeof signature)});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Signer signer;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string text(input);
  if (!input.empty() && input.front() == '\x01') {
    try {
      text = signer.envelope(input.substr(1));
    } catch (const nlohmann::json::exception&) {
      return 0;  // not UTF-8, so no JSON string can carry it
    }
  }
  auto verified = verify_runtime_manifest(text, signer.trust, kNow);
  if (verified.ok()) {
    auto contracts = check_manifest_validity(*verified, kNow);
    if (contracts.ok()) (void)contracts_reply(*contracts).dump();
  }
  return 0;
}
