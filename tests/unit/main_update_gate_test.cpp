/*
 * Tests BrokerUpdateGate, which marks the broker as restarting only when no wallet work is open
 * and a caller-supplied check also returns true. The first test sets the broker's loading flag,
 * in-flight set and restarting flag by hand. The second runs a prober thread that calls
 * begin_restart_if_idle against 300 storage_set writes. Its check looks in the recovery directory
 * for names beginning with ".tmp".
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include <asio/use_future.hpp>

#include "main/update_gate.h"
#include "storage/storage_commands.h"

namespace quill::market {
namespace {

const FixedCallingView kWalletPage{"wallet", "quill://localhost/wallet.html"};
// The single key under which every write in the race test is stored, so each write replaces the
// same record.
const std::string kRecord = "quillmarket.broadcast.v1.4663.0x" + std::string(40, 'a');

// The process id keeps separate test processes out of each other's directory, and anything left
// from an earlier run is removed first.
std::filesystem::path fresh_directory() {
  auto path =
      std::filesystem::path(::testing::TempDir()) / ("update-gate-" + std::to_string(::getpid()));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

// The error_code overload turns a listing failure, such as a recovery directory that does not
// exist yet, into an empty loop, which counts as no partial write.
bool holds_a_partial_write(const std::filesystem::path& recovery) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(recovery, error)) {
    if (entry.path().filename().string().starts_with(".tmp")) return true;
  }
  return false;
}

TEST(BrokerUpdateGate, IsIdleOnlyWithoutOpenWalletWork) {
  broker::Broker broker;
  BrokerUpdateGate gate(broker);
  const auto clear = [] { return true; };
  broker.inner.loading = true;
  EXPECT_FALSE(gate.begin_restart_if_idle(clear));
  broker.inner.loading = false;
  broker.inner.in_flight.insert(7);
  EXPECT_FALSE(gate.begin_restart_if_idle(clear));
  broker.inner.in_flight.clear();
  // With the broker idle, a false from the check still refuses and leaves restarting unset.
  EXPECT_FALSE(gate.begin_restart_if_idle([] { return false; }));
  EXPECT_FALSE(broker.inner.restarting);
  EXPECT_TRUE(gate.begin_restart_if_idle(clear));
  EXPECT_TRUE(broker.inner.restarting);
  // While restarting is set, a further begin is refused until clear_restart resets the flag.
  EXPECT_FALSE(gate.begin_restart_if_idle(clear));
  gate.clear_restart();
  EXPECT_FALSE(broker.inner.restarting);
}

// The idle test lists the recovery directory under the storage lock, so it never sees a record
// that a storage operation is still writing.
TEST(BrokerUpdateGate, NeverSeesAHalfWrittenRecord) {
  broker::Broker broker;
  BrokerUpdateGate gate(broker);
  platform::Runtime runtime(2, 2);
  const storage::StorageLocation where{fresh_directory(), "com.quillmarket.desktop"};
  const auto recovery = where.data_directory / "recovery";

  std::atomic<bool> writing{true};
  std::atomic<int> probes{0};
  std::atomic<int> partial{0};
  std::thread prober([&] {
    while (writing) {
      gate.begin_restart_if_idle([&] {
        probes++;
        if (holds_a_partial_write(recovery)) partial++;
        // Returning false means the gate never starts a restart here, so restarting stays unset
        // through the race, as the last check confirms.
        return false;
      });
    }
  });
  // A named coroutine lambda: its captures must outlive the task.
  auto write_all = [&]() -> asio::awaitable<int> {
    int written = 0;
    for (int i = 0; i < 300; ++i) {
      const std::string value =
          "{\"nonce\":" + std::to_string(i) + ",\"pad\":\"" + std::string(4096, 'x') + "\"}";
      auto done = co_await storage::storage_set(kWalletPage, runtime, broker.storage_lock, where,
                                                kRecord, value);
      if (done) written++;
    }
    co_return written;
  };
  auto writes = asio::co_spawn(runtime.executor(), write_all(), asio::use_future);
  EXPECT_EQ(writes.get(), 300);
  writing = false;
  prober.join();
  // At least one probe must have run during the writes, or the zero partial count below would show
  // nothing.
  EXPECT_GT(probes.load(), 0);
  EXPECT_EQ(partial.load(), 0);
  EXPECT_FALSE(broker.inner.restarting);
}

}  // namespace
}  // namespace quill::market
