#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quill::runtime_manifest {

// Bounds the envelope text everywhere: the fetched body, the cache file and what is verified.
inline constexpr std::size_t MAX_MANIFEST_BYTES = 262'144;

// The compiled trust record.
struct Trust {
  std::string keyId;
  std::string publicKey;
  std::string url;
};

// The signed manifest as served and as cached.
struct Envelope {
  std::string keyId;
  std::string payload;
  std::string signature;
};

struct Runtime {
  std::string id;
  std::string policy;
  std::string market;
  std::string factory;
  std::string pot;
  std::string pool;
  std::string entropy;
  std::map<std::string, std::string> codeHashes;

  bool operator==(const Runtime&) const = default;
};

struct Manifest {
  std::string schema;
  std::uint64_t revision = 0;
  std::uint64_t issuedAt = 0;
  std::uint64_t expiresAt = 0;
  std::uint64_t chainId = 0;
  std::string sourceCommit;
  std::vector<Runtime> runtimes;
};

// Readers of the three texts; the error says why, for tests only: every refusal reaches the page
// as the one manifest error.
Result<Trust> read_trust(std::string_view text);
Result<Envelope> read_envelope(std::string_view text);
Result<Manifest> read_manifest(std::string_view text);

// The cache file's form of an envelope: one compact object with "keyId", "payload" and
// "signature" in this order.
std::string compact_envelope_text(const Envelope& envelope);

}  // namespace quill::runtime_manifest
