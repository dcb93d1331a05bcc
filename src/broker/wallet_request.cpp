#include "broker/wallet_request.h"

#include <chrono>
#include <optional>
#include <utility>

#include <asio/this_coro.hpp>

#include "base/try.h"
#include "broker/wallet_popover.h"
#include "command/chain.h"
#include "policy/caller_guards.h"
#include "policy/hex_checks.h"

namespace quill::broker {
namespace {

using RequestResult = Result<nlohmann::ordered_json, WalletError>;

struct AllowedMethod {
  std::string_view name;
  MethodAction action;
};

// Generated from web/wallet/base/wallet_methods.js, which the wallet page reads too.
constexpr AllowedMethod kAllowedMethods[] = {
#include "wallet_methods.inc"
};

constexpr const char* kRestarting = "quillmarket is restarting to finish an update.";

std::optional<std::string_view> string_view_of(const nlohmann::ordered_json& value) {
  if (!value.is_string()) return std::nullopt;
  return std::string_view(value.get_ref<const std::string&>());
}

// A large request is only a personal_sign of [hex data, address].
bool is_large_signing_request(std::string_view method, const nlohmann::ordered_json& params) {
  return method == "personal_sign" && params.size() == 2 &&
         policy::is_hex_data(string_view_of(params[0])) && params[1].is_string() &&
         policy::is_address(params[1].get_ref<const std::string&>());
}

// The checks before any action, in order; the action of the method when they all pass.
Result<std::optional<MethodAction>, WalletError> check_request(
    const CallingView& caller, Broker& broker, std::string_view method,
    const nlohmann::ordered_json& params) {
  QUILL_TRY_VOID(policy::require_market_page(caller));
  if (!params.is_array()) return invalid_params_error("Invalid wallet parameters.");
  std::size_t size = 0;
  try {
    size = params.dump().size();
  } catch (const nlohmann::ordered_json::exception&) {
    return invalid_params_error("Invalid parameters.");
  }
  if (size > kMaxSigningRequestBytes) return invalid_params_error(kRequestTooLarge);
  if (size > kMaxRequestBytes && !is_large_signing_request(method, params)) {
    return invalid_params_error(kRequestTooLarge);
  }
  auto action = wallet_method_action(method);
  if (!action) return invalid_params_error("Unsupported wallet method.");
  {
    std::lock_guard lock(broker.inner_mutex);
    if (broker.inner.restarting) return invalid_params_error(kRestarting);
  }
  return std::optional<MethodAction>(*action);
}

// Its message never reached the page: the request ends at once and frees its place.
void end_undelivered_request(Broker& broker, uint64_t id) {
  std::lock_guard lock(broker.inner_mutex);
  broker.inner.in_flight.erase(id);
  auto found = broker.inner.pending.find(id);
  if (found == broker.inner.pending.end()) return;
  PendingRequest request = std::move(found->second);
  broker.inner.pending.erase(found);
  request.reply.send(wallet_cancelled_error());
}

// Registers the request and sends it to the page, all under one hold of the lock.
Result<void, WalletError> send_request(Broker& broker, uint64_t id, WalletMessage message,
                                       platform::OneShot<WalletReply>::Sender reply) {
  std::lock_guard lock(broker.inner_mutex);
  BrokerInner& inner = broker.inner;
  if (inner.restarting) return invalid_params_error(kRestarting);
  if (inner.pending.size() >= kMaxOpenRequests || inner.in_flight.size() >= kMaxOpenRequests) {
    return invalid_params_error("Too many wallet requests.");
  }
  if (!inner.channel) return wallet_cancelled_error();
  inner.pending.emplace(id, PendingRequest{message.epoch, std::move(reply)});
  inner.in_flight.insert(id);
  auto undelivered = [&broker, id] { end_undelivered_request(broker, id); };
  if (!send_wallet_message(*inner.channel, std::move(message), undelivered)) {
    inner.pending.erase(id);
    inner.in_flight.erase(id);
    return wallet_cancelled_error();
  }
  return {};
}

// Waits until the wallet page has registered its channel. A loaded machine can take far longer
// than the page's bound to start a web process and load the page, so that bound runs from the end
// of the page's load; until then only the bound on a load that never ends applies.
asio::awaitable<bool> wait_for_page(Broker& broker, const RelayTimeouts& timeouts) {
  using Clock = std::chrono::steady_clock;
  auto executor = co_await asio::this_coro::executor;
  const Clock::time_point load_deadline = Clock::now() + timeouts.page_load;
  for (;;) {
    // Registered before the state is looked at, so a change in between is not missed.
    platform::ReadyNotification::Waiter waiter(broker.ready, executor);
    std::optional<Clock::time_point> load_ended;
    {
      std::lock_guard lock(broker.inner_mutex);
      if (broker.inner.channel != nullptr) co_return true;
      load_ended = broker.inner.page_load_ended;
    }
    Clock::time_point deadline = load_ended ? *load_ended + timeouts.page_ready : load_deadline;
    Clock::time_point now = Clock::now();
    if (now >= deadline) co_return false;
    if (!co_await waiter.wait_for(deadline - now)) continue;
    // A registration ends the wait (the channel is looked at again when the request is sent);
    // the end of the page's load only starts the page's bound.
    std::lock_guard lock(broker.inner_mutex);
    if (broker.inner.page_load_ended == load_ended) co_return true;
  }
}

asio::awaitable<RequestResult> forward(const CallingView& caller, Broker& broker, WalletHost& host,
                                       std::string method, nlohmann::ordered_json params,
                                       std::chrono::steady_clock::duration reply_limit,
                                       const RelayTimeouts& timeouts) {
  uint64_t epoch = broker.epoch.load();
  QUILL_CO_TRY_VOID(open_wallet_popover(broker, host));
  if (!co_await wait_for_page(broker, timeouts)) {
    co_return invalid_params_error("Wallet could not load. Reopen the app.");
  }
  auto executor = co_await asio::this_coro::executor;
  if (!policy::require_market_page(caller)) co_return wallet_cancelled_error();
  if (broker.epoch.load() != epoch) co_return wallet_cancelled_error();

  uint64_t id = broker.next_id.fetch_add(1) + 1;
  auto [sender, receiver] = platform::OneShot<WalletReply>::make(executor);
  QUILL_CO_TRY_VOID(send_request(broker, id, {id, epoch, std::move(method), std::move(params)},
                                 std::move(sender)));

  auto received = co_await receiver.receive_for(reply_limit);
  {
    std::lock_guard lock(broker.inner_mutex);
    broker.inner.pending.erase(id);
  }
  if (received.end == platform::SlotEnd::kValue) co_return std::move(*received.value);
  co_return wallet_cancelled_error();
}

}  // namespace

std::optional<MethodAction> wallet_method_action(std::string_view method) {
  for (const auto& allowed : kAllowedMethods) {
    if (allowed.name == method) return allowed.action;
  }
  return std::nullopt;
}

asio::awaitable<RequestResult> wallet_request(const CallingView& caller, Broker& broker,
                                              WalletHost& host, std::string method,
                                              nlohmann::ordered_json params,
                                              RelayTimeouts timeouts) {
  QUILL_CO_TRY(checked, check_request(caller, broker, method, params));
  switch (*checked) {
    case MethodAction::kChainId:
      co_return nlohmann::ordered_json(chain_id_quantity());
    case MethodAction::kNetVersion:
      co_return nlohmann::ordered_json(chain_id_decimal());
    case MethodAction::kHaptic:
      co_return nlohmann::ordered_json();
    case MethodAction::kNavigate:
      cancel_pending_requests(broker);
      co_return nlohmann::ordered_json();
    case MethodAction::kDisconnect:
      cancel_pending_requests(broker);
      break;
    case MethodAction::kForward:
    case MethodAction::kForwardLong:
      break;
  }
  auto limit = *checked == MethodAction::kForwardLong ? timeouts.long_reply : timeouts.reply;
  co_return co_await forward(caller, broker, host, std::move(method), std::move(params), limit,
                             timeouts);
}

}  // namespace quill::broker
