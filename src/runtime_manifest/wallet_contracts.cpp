#include "runtime_manifest/wallet_contracts.h"

#include "runtime_manifest/loader.h"

namespace quill::runtime_manifest {

nlohmann::ordered_json contracts_reply(const ContractsRecord& contracts) {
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

asio::awaitable<Result<nlohmann::ordered_json, WalletError>> wallet_contracts(
    const shell::CallingView& caller, RuntimeManifests& state, platform::Runtime& runtime,
    const std::filesystem::path& data_dir) {
  auto contracts = co_await load_runtime_manifest(caller, state, runtime, data_dir);
  if (!contracts) co_return fail(std::move(contracts).error());
  co_return contracts_reply(*contracts);
}

}  // namespace quill::runtime_manifest
