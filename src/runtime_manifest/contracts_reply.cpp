/*
 * Turns the contracts record the loader answers into the JSON object sent to the wallet page,
 * keeping runtimes in record order and each entry's keys in the order written here.
 */
#include "runtime_manifest/contracts_reply.h"

namespace quill::runtime_manifest {

nlohmann::ordered_json contracts_reply(const ContractsRecord& contracts) {
  // Starting from an explicit empty array keeps "runtimes" a list ([]) when no runtime has the
  // supported policy, instead of the null an untouched json value would give.
  nlohmann::ordered_json runtimes = nlohmann::ordered_json::array();
  for (const Runtime& runtime : contracts.runtimes) {
    nlohmann::ordered_json entry;
    entry["id"] = runtime.id;
    entry["policy"] = runtime.policy;
    entry["market"] = runtime.market;
    entry["factory"] = runtime.factory;
    entry["pot"] = runtime.pot;
    entry["pool"] = runtime.pool;
    entry["entropy"] = runtime.entropy;
    entry["codeHashes"] = runtime.codeHashes;
    runtimes.push_back(std::move(entry));
  }
  nlohmann::ordered_json reply;
  reply["revision"] = contracts.revision;
  reply["expiresAt"] = contracts.expiresAt;
  reply["runtimes"] = std::move(runtimes);
  return reply;
}

}  // namespace quill::runtime_manifest
