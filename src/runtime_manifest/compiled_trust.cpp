/*
 * Builds, on first use, the trust record compiled into this build as JSON text: a key id, the
 * deployment's manifest public key and the manifest URL on its CDN host.
 */
#include "runtime_manifest/compiled_trust.h"

#include <nlohmann/json.hpp>

#include "deployment_config.h"

namespace quill::runtime_manifest {

const std::string& compiled_trust_text() {
  // A function-local static, so the text is built once per process and every call returns the same
  // string.
  static const std::string text = [] {
    nlohmann::ordered_json trust;
    trust["keyId"] = "quill-market-runtime-1";
    trust["publicKey"] = std::string(deployment::kManifestPublicKey);
    trust["url"] = "https://" + std::string(deployment::kCdnHost) +
                   "/quillchain/market/runtime-manifest/v1.json";
    return trust.dump(2) + "\n";
  }();
  return text;
}

}  // namespace quill::runtime_manifest
