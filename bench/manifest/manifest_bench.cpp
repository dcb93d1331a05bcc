// Times verify_runtime_manifest on a 256-runtime envelope close to the size limit against a bare
// Ed25519 verification of the same signed bytes.
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "../../tests/support/manifest_signing.h"
#include "runtime_manifest/verification.h"

using namespace quill::runtime_manifest;

namespace {

// The one clock value given both to make_manifest and to every verify_runtime_manifest call, so
// each round judges the same manifest at the same time.
constexpr std::uint64_t kNow = 1'750'000'000;
constexpr int kRounds = 200;

// Makes one untimed warm-up call, then times kRounds calls back to back and returns the mean; for
// example, 200 rounds taking 3000 us give 15.0.
template <class F>
double microseconds_per_call(F call) {
  call();  // warm up
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) call();
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  return elapsed.count() / kRounds;
}

// The runtimes in array form, with ids padded until the envelope nearly fills the limit.
std::string near_limit_payload() {
  // Builds 256 runtimes. The padding loop below then widens their ids, pass by pass.
  nlohmann::ordered_json manifest = testing::make_manifest(kNow, 7, 256);
  std::string payload;
  for (std::size_t pad = 0;; pad += 1) {
    for (auto& runtime : manifest["runtimes"]) {
      std::string id = runtime["id"];
      // Keeps the id up to its first '_' and appends pad 'x's; with pad 3, "abc_1" becomes
      // "abc_xxx".
      runtime["id"] = id.substr(0, id.find('_')) + "_" + std::string(pad, 'x');
    }
    nlohmann::ordered_json compact = manifest;
    // The copy turns each runtime object into an array of its values in key order, while
    // `manifest` keeps the keyed form for the next pass's id rewrite.
    for (auto& runtime : compact["runtimes"]) {
      nlohmann::ordered_json values = nlohmann::ordered_json::array();
      for (auto& [key, value] : runtime.items()) values.push_back(value);
      runtime = values;
    }
    const std::string next = compact.dump();
    // The candidate is sized as a JSON string literal (quoted and escaped) plus 200 bytes of
    // margin. Once that passes MAX_MANIFEST_BYTES, or pad passes 100, the previous pass's payload
    // is returned, which is empty if the first pass already failed.
    if (nlohmann::ordered_json(next).dump().size() + 200 > MAX_MANIFEST_BYTES || pad > 100) {
      return payload;
    }
    payload = next;
  }
}

}  // namespace

int main() {
  const testing::TestSigner signer;
  const std::string payload = near_limit_payload();
  const std::string envelope = signer.envelope(payload);
  const Trust trust = signer.trust();
  // The envelope is checked once before any timing, so a bad envelope exits with 1 instead of
  // timing the failure path.
  if (!verify_runtime_manifest(envelope, trust, kNow).ok()) {
    std::fprintf(stderr, "the benchmark envelope does not verify\n");
    return 1;
  }

  // Builds the bytes the bare check verifies: kSigningContext, one NUL byte, then the payload.
  std::string message(kSigningContext);
  message.push_back('\0');
  message.append(payload);
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char signature[crypto_sign_BYTES];
  std::size_t length = 0;
  sodium_base642bin(public_key, sizeof public_key, trust.publicKey.data(), trust.publicKey.size(),
                    nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  const std::string signature_text = signer.sign(payload);
  sodium_base642bin(signature, sizeof signature, signature_text.data(), signature_text.size(),
                    nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);

  // Both timed calls abort on a failed check, so numbers are printed only when every round
  // verified.
  const double full = microseconds_per_call([&] {
    if (!verify_runtime_manifest(envelope, trust, kNow).ok()) std::abort();
  });
  const double bare = microseconds_per_call([&] {
    if (crypto_sign_verify_detached(signature,
                                    reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size(), public_key) != 0) {
      std::abort();
    }
  });
  std::printf("envelope: %zu bytes, 256 runtimes\n", envelope.size());
  std::printf("verify_runtime_manifest: %.1f us\n", full);
  std::printf("bare Ed25519 verification: %.1f us\n", bare);
  // A ratio of 2.00 means the full verification took twice as long as the bare signature check,
  // e.g. 30.0 us against 15.0 us.
  std::printf("ratio: %.2f\n", full / bare);
  return 0;
}
