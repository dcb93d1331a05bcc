#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime_manifest/formats.h"

namespace quill::runtime_manifest::testing {

// A fresh Ed25519 key pair that signs manifests the way the real signer does.
class TestSigner {
 public:
  TestSigner();

  std::string public_key_base64() const;
  Trust trust(
      std::string url = "https://127.0.0.12/quillchain/market/runtime-manifest/v1.json") const;
  std::string trust_text(std::string url) const;
  // Base64 of the signature over the signing context, a zero byte and `payload`.
  std::string sign(std::string_view payload) const;
  // The compact envelope object around `payload`.
  std::string envelope(std::string_view payload) const;

 private:
  unsigned char public_key_[32];
  unsigned char secret_key_[64];
};

// A well-formed runtime record; `n` makes its addresses and id unique.
nlohmann::ordered_json make_runtime(unsigned n, std::string policy = "v6-packs-v1");

// A manifest valid at `now` with `runtime_count` runtimes.
nlohmann::ordered_json make_manifest(std::uint64_t now, std::uint64_t revision = 7,
                                     unsigned runtime_count = 2);

// "0x" and the digits of n in lower-case hex, zero-padded to `digits`.
std::string hex_of(std::uint64_t n, std::size_t digits);

}  // namespace quill::runtime_manifest::testing
