#pragma once

#include <cstddef>
#include <utility>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

namespace quill::platform {

// The async run-time: coroutines run on the worker pool; anything that may block (credential
// store, files, package installation) runs on the separate blocking pool (run_blocking.h).
class Runtime {
 public:
  Runtime(std::size_t workers, std::size_t blocking) : workers_(workers), blocking_(blocking) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime() { stop(); }

  asio::thread_pool::executor_type executor() { return workers_.get_executor(); }
  asio::thread_pool::executor_type blocking_executor() { return blocking_.get_executor(); }

  // Starts a task and forgets it.
  void spawn(asio::awaitable<void> task) {
    asio::co_spawn(workers_, std::move(task), asio::detached);
  }

  void stop() {
    workers_.stop();
    blocking_.stop();
    workers_.join();
    blocking_.join();
  }

 private:
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

}  // namespace quill::platform
