#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "broker/broker.h"
#include "broker/wallet_host.h"
#include "command/calling_view.h"
#include "command/wallet_error.h"

namespace quill::broker {

struct RelayTimeouts {
  // From the end of the wallet page's load: a page that loaded and has not registered failed.
  std::chrono::steady_clock::duration page_ready = std::chrono::seconds(15);
  std::chrono::steady_clock::duration reply = std::chrono::seconds(180);
  // eth_requestAccounts and quill_openWallet wait for the user.
  std::chrono::steady_clock::duration long_reply = std::chrono::seconds(1800);
  // A page whose load never ends (its web process hangs) fails after this.
  std::chrono::steady_clock::duration page_load = std::chrono::seconds(180);
};

// Every size up to this is accepted for an allowed method.
inline constexpr std::size_t kMaxRequestBytes = 96'000;
// Room for the largest hex payload of a personal_sign and the rest of the request.
inline constexpr std::size_t kMaxSigningRequestBytes = 1'051'648;

inline constexpr const char* kRequestTooLarge = "Request too large.";
// The longest text of a wallet_request call as the page's script writes it: the largest
// parameters (strings, whose text is no longer than their compact JSON) with room for the id, the
// command and the method around them. Smaller parameters of any kind are far shorter.
inline constexpr std::size_t kLongestRequestCall = kMaxSigningRequestBytes + 1024;

// The broker's column of web/wallet/base/wallet_methods.js names these (`forward_long` is
// kForwardLong); the allow-list is generated from it.
enum class MethodAction {
  kChainId,
  kNetVersion,
  kHaptic,
  kNavigate,
  kDisconnect,
  kForward,
  kForwardLong,
};

// The action of an allowed wallet method, compared byte for byte; none for any other name.
std::optional<MethodAction> wallet_method_action(std::string_view method);

// The market page's wallet request: checked, answered locally where it can be, otherwise handed
// to the wallet page and its answer awaited. Runs as a task of the async run-time.
asio::awaitable<Result<nlohmann::ordered_json, WalletError>> wallet_request(
    const CallingView& caller, Broker& broker, WalletHost& host, std::string method,
    nlohmann::ordered_json params, RelayTimeouts timeouts = {});

}  // namespace quill::broker
