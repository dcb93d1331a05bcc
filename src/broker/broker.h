#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "broker/wallet_message.h"
#include "command/wallet_error.h"
#include "platform/async/one_shot.h"
#include "platform/async/ready_notification.h"

namespace quill::broker {

// The wallet page's answer to one request, or the error that ends it.
using WalletReply = Result<nlohmann::ordered_json, WalletError>;

struct PendingRequest {
  uint64_t epoch = 0;
  platform::OneShot<WalletReply>::Sender reply;
};

// At most this many requests pending and this many ids in flight.
inline constexpr std::size_t kMaxOpenRequests = 32;

// The request state, only touched with Broker::inner_mutex held.
struct BrokerInner {
  std::unordered_map<uint64_t, PendingRequest> pending;
  // Ids the wallet page was given and has not reported finished; may outlive their pending entry.
  std::set<uint64_t> in_flight;
  // Replaced by each registration; dropped when the page's web process ends.
  std::shared_ptr<WalletChannel> channel;
  bool loading = false;
  // The wallet page's web process ended; the next forwarded request loads the page again.
  bool page_lost = false;
  // When the wallet page's load last ended (or its web process did): from then on a page that
  // has not registered is given a bounded time to. None while the page is still loading.
  std::optional<std::chrono::steady_clock::time_point> page_load_ended;
  bool popover_visible = false;
  bool restarting = false;
};

// The managed state that joins the market page and the wallet page. Lock order: inner_mutex
// before storage_lock; inner_mutex is never held across a wait. Outside the broker the request
// state is reached only through with_state.
struct Broker {
  // Runs `access` on the request state with inner_mutex held and gives back what it returns.
  template <class F>
  auto with_state(F&& access) {
    std::lock_guard lock(inner_mutex);
    return access(inner);
  }

  // Signals that the wallet page registered its channel.
  platform::ReadyNotification ready;
  std::mutex inner_mutex;
  BrokerInner inner;
  // Advanced only by cancel_pending_requests; read without the lock.
  std::atomic<uint64_t> epoch{0};
  // Ids start at 1.
  std::atomic<uint64_t> next_id{0};
  // Serialises storage operations with the update installer's idle test.
  std::mutex storage_lock;
};

// Whether the wallet popover is shown, read under inner_mutex.
inline bool popover_shown(Broker& broker) {
  return broker.with_state([](const BrokerInner& state) { return state.popover_visible; });
}

// Voids every pending request: advances the epoch before locking, answers each waiter with 4001
// and tells the wallet page. The caller must not hold inner_mutex.
void cancel_pending_requests(Broker& broker);

}  // namespace quill::broker
