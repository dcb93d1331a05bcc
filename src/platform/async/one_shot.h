#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace quill::platform {

// How a wait on a one-shot slot ended.
enum class SlotEnd { kValue, kClosed, kTimedOut };

template <class T>
struct Received {
  SlotEnd end = SlotEnd::kClosed;
  std::optional<T> value;
};

// A one-shot slot: one value sent from any thread, awaited once by one task with a deadline. A
// sender dropped without sending closes the slot; sending after the receiver has gone is harmless.
template <class T>
class OneShot {
  struct Closed {};
  struct TimedOut {};
  using Message = std::variant<Closed, TimedOut, T>;
  // Room for the value (or the close) and the deadline's mark, so no send ever blocks.
  using Channel = asio::experimental::concurrent_channel<void(asio::error_code, Message)>;

 public:
  class Sender {
   public:
    Sender() = default;
    explicit Sender(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      if (this != &other) {
        close();
        channel_ = std::move(other.channel_);
      }
      return *this;
    }
    ~Sender() { close(); }

    void send(T value) {
      if (auto channel = std::exchange(channel_, nullptr)) {
        channel->try_send(asio::error_code{}, Message(std::in_place_index<2>, std::move(value)));
      }
    }

   private:
    void close() {
      if (auto channel = std::exchange(channel_, nullptr)) {
        channel->try_send(asio::error_code{}, Message(std::in_place_index<0>));
      }
    }

    std::shared_ptr<Channel> channel_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

    asio::awaitable<Received<T>> receive_for(std::chrono::steady_clock::duration limit) {
      asio::steady_timer timer(co_await asio::this_coro::executor, limit);
      timer.async_wait([channel = channel_](asio::error_code error) {
        if (!error) channel->try_send(asio::error_code{}, Message(std::in_place_index<1>));
      });
      auto [error, message] =
          co_await channel_->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
      timer.cancel();
      if (error) co_return Received<T>{SlotEnd::kClosed, std::nullopt};
      if (message.index() == 2) {
        co_return Received<T>{SlotEnd::kValue, std::get<2>(std::move(message))};
      }
      co_return Received<T>{message.index() == 0 ? SlotEnd::kClosed : SlotEnd::kTimedOut,
                            std::nullopt};
    }

   private:
    std::shared_ptr<Channel> channel_;
  };

  static std::pair<Sender, Receiver> make(const asio::any_io_executor& executor) {
    auto channel = std::make_shared<Channel>(executor, 2);
    return {Sender(channel), Receiver(channel)};
  }
};

}  // namespace quill::platform
