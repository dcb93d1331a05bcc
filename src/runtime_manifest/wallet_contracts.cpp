/*
 * Answers the wallet page's contracts request by loading the approved contracts and turning them
 * into the reply JSON; any refusal from the loader, the caller check included, is returned
 * unchanged.
 */
#include "runtime_manifest/wallet_contracts.h"

#include "base/try.h"
#include "runtime_manifest/contracts_reply.h"
#include "runtime_manifest/loader.h"

namespace quill::runtime_manifest {

asio::awaitable<Result<nlohmann::ordered_json, WalletError>> wallet_contracts(
    const CallingView& caller, RuntimeManifests& state, platform::Runtime& runtime,
    const std::filesystem::path& data_dir) {
  auto loaded = co_await load_runtime_manifest(caller, state, runtime, data_dir);
  QUILL_CO_TRY(contracts, std::move(loaded));
  co_return contracts_reply(contracts);
}

}  // namespace quill::runtime_manifest
