#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace quill::broker {

// The request state, only touched with Broker::inner_mutex held.
struct BrokerInner {
  bool loading = false;
  bool popover_visible = false;
  bool restarting = false;
};

// The managed state that joins the market page and the wallet page.
struct Broker {
  std::mutex inner_mutex;
  BrokerInner inner;
  std::atomic<uint64_t> epoch{0};
  std::atomic<uint64_t> next_id{0};
  // Serialises storage operations with the update installer's idle test.
  std::mutex storage_lock;
};

}  // namespace quill::broker
