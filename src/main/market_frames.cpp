/*
 * Holds the command frames for the market page. The metrics frame runs on the main thread and
 * hands a parsed sample to the metrics state. The wallet-request frame is a coroutine that awaits
 * the broker, passing a WindowHost over the app. The two too-long functions return the error each
 * command gives for an oversized call.
 */
#include "broker/broker.h"
#include "broker/wallet_request.h"
#include "main/command_args.h"
#include "main/command_frame.h"
#include "main/command_frames.h"
#include "main/window_host.h"
#include "metrics/metrics.h"

namespace quill::commands {

CommandResult desktop_metrics_frame(shell::App& app, const shell::Invocation& call) {
  QUILL_TRY(metrics, state_arg<metrics::Metrics>(app, call, "metrics"));
  QUILL_TRY(sample, required_arg(call, "sample", metrics::read_sample));
  return command_result(metrics::desktop_metrics(*call.caller, *metrics, sample));
}

CommandResult desktop_metrics_too_long() {
  return fail(CommandError(std::string(metrics::kInvalidMetric)));
}

CommandResult wallet_request_too_long() {
  return fail(CommandError(invalid_params_error(broker::kRequestTooLarge)));
}

asio::awaitable<CommandResult> wallet_request_frame(shell::App& app,
                                                    const shell::Invocation& call) {
  QUILL_CO_TRY(broker, state_arg<broker::Broker>(app, call, "broker"));
  QUILL_CO_TRY(method, text_arg(call, "method"));
  QUILL_CO_TRY(params, json_arg(call, "params"));
  // The host is made per call and lives in the coroutine frame across the await.
  market::WindowHost host(app);
  auto result = co_await broker::wallet_request(*call.caller, *broker, host, std::move(method),
                                                std::move(params));
  co_return command_result(std::move(result));
}

}  // namespace quill::commands
