/*
 * Coroutine frames for the storage commands and the wallet contracts command. Each storage frame
 * fetches the Broker and reads its text arguments. It then builds the location from the data
 * directory and the product identifier, and awaits the storage call with the broker's
 * storage_lock. Test hooks run just before a read, and before and after a write.
 * wallet_contracts_frame instead asks the runtime manifests, passing the data directory alone.
 */
#include "broker/broker.h"
#include "main/command_args.h"
#include "main/command_frame.h"
#include "main/command_frames.h"
#include "main/compiled_context.h"
#include "main/test_hooks.h"
#include "platform/app_paths.h"
#include "runtime_manifest/wallet_contracts.h"
#include "storage/storage_commands.h"

namespace quill::commands {
namespace {

storage::StorageLocation storage_location() {
  return {platform::application_data_directory(), std::string(config::kIdentifier)};
}

// Storage commands have no state argument: they take the broker's storage lock themselves.
Result<broker::Broker*> storage_owner(shell::App& app, const shell::Invocation& call) {
  return state_arg<broker::Broker>(app, call, "storage_lock");
}

}  // namespace

asio::awaitable<CommandResult> storage_get_frame(shell::App& app, const shell::Invocation& call) {
  QUILL_CO_TRY(broker, storage_owner(app, call));
  QUILL_CO_TRY(key, text_arg(call, "key"));
  // The location is computed only after the argument checks have passed.
  const auto where = storage_location();
  // A test build may hold the read here; a release build returns at once.
  co_await kTestHooks.before_storage_read(app.runtime(), key);
  auto done = co_await storage::storage_get(*call.caller, app.runtime(), broker->storage_lock,
                                            where, std::move(key));
  co_return command_result(std::move(done));
}

asio::awaitable<CommandResult> storage_set_frame(shell::App& app, const shell::Invocation& call) {
  QUILL_CO_TRY(broker, storage_owner(app, call));
  QUILL_CO_TRY(key, text_arg(call, "key"));
  QUILL_CO_TRY(value, text_arg(call, "value"));
  const auto where = storage_location();
  co_await kTestHooks.before_storage_write(app.runtime(), key);
  // key is copied, not moved, because after_storage_write still needs it once the write is done.
  auto done = co_await storage::storage_set(*call.caller, app.runtime(), broker->storage_lock,
                                            where, key, std::move(value));
  co_await kTestHooks.after_storage_write(app.runtime(), key);
  co_return command_result(std::move(done));
}

asio::awaitable<CommandResult> storage_delete_frame(shell::App& app,
                                                    const shell::Invocation& call) {
  QUILL_CO_TRY(broker, storage_owner(app, call));
  QUILL_CO_TRY(key, text_arg(call, "key"));
  const auto where = storage_location();
  // Delete runs with no test hook around it.
  auto done = co_await storage::storage_delete(*call.caller, app.runtime(), broker->storage_lock,
                                               where, std::move(key));
  co_return command_result(std::move(done));
}

asio::awaitable<CommandResult> wallet_contracts_frame(shell::App& app,
                                                      const shell::Invocation& call) {
  QUILL_CO_TRY(manifests, state_arg<runtime_manifest::RuntimeManifests>(app, call, "state"));
  const auto data_dir = platform::application_data_directory();
  auto done = co_await runtime_manifest::wallet_contracts(*call.caller, *manifests, app.runtime(),
                                                          data_dir);
  co_return command_result(std::move(done));
}

}  // namespace quill::commands
