#include "broker/broker.h"
#include "broker/wallet_request.h"
#include "main/app_wallet_host.h"
#include "main/command_args.h"
#include "main/command_frame.h"
#include "main/command_frames.h"
#include "metrics/metrics.h"

namespace quill::commands {

void desktop_metrics_frame(shell::App& app, const shell::Invocation& call) {
  auto metrics = state_arg<metrics::Metrics>(app, call, "metrics");
  if (!metrics) return refuse(call, metrics.error());
  auto value = required_value(call, "sample");
  if (!value) return refuse(call, value.error());
  auto sample = metrics::read_sample(nlohmann::json(**value));
  if (!sample) return refuse(call, invalid_args_message(call, "sample", sample.error()));
  auto counted = metrics::desktop_metrics(*call.caller, **metrics, *sample);
  if (!counted) return refuse(call, counted.error());
  call.reply->resolve(nlohmann::ordered_json());
}

asio::awaitable<void> wallet_request_frame(shell::App& app, shell::Invocation call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) co_return refuse(call, broker.error());
  auto method = text_arg(call, "method");
  if (!method) co_return refuse(call, method.error());
  auto params = json_arg(call, "params");
  if (!params) co_return refuse(call, params.error());
  broker::AppWalletHost host(app);
  auto result = co_await broker::wallet_request(*call.caller, **broker, host, std::move(*method),
                                                std::move(*params));
  if (!result) co_return answer(call, fail(std::move(result).error()));
  answer(call, nlohmann::ordered_json(std::move(*result)));
}

}  // namespace quill::commands
