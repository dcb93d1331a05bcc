/*
 * Tests the main-thread helpers on GLib's default main context. post_to_main_thread queues work
 * that runs on the loop in posting order from any thread; run_on_main_thread runs at once on the
 * main thread and otherwise hands work to the loop; make_main_thread_owned gives a pointer whose
 * object is destroyed on the main thread whichever thread releases it last.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <thread>
#include <vector>

#include "shell/main_thread.h"

namespace quill::shell {
namespace {

// Runs the default main context until `done` is set.
void run_until(const bool& done) {
  while (!done) g_main_context_iteration(g_main_context_default(), TRUE);
}

TEST(MainThread, PostsRunOnlyOnTheMainLoopInTheOrderMade) {
  // The test body runs on the main thread; the later checks rely on it.
  ASSERT_TRUE(on_main_thread());
  std::vector<std::string> order;
  std::vector<bool> on_main;
  bool done = false;
  // Posted from a worker before the loop runs: it must wait for the loop, not run on the worker.
  std::thread worker([&] {
    post_to_main_thread([&] {
      order.push_back("worker");
      on_main.push_back(on_main_thread());
    });
  });
  worker.join();
  post_to_main_thread([&] {
    order.push_back("main");
    on_main.push_back(on_main_thread());
    done = true;
  });
  // Nothing runs before the loop iterates, even work posted from a finished worker.
  EXPECT_TRUE(order.empty());
  run_until(done);
  EXPECT_EQ(order, (std::vector<std::string>{"worker", "main"}));
  EXPECT_EQ(on_main, (std::vector<bool>{true, true}));
}

TEST(MainThread, RunOnMainThreadWaitsForTheLoopAndRunsInPlaceOnIt) {
  bool ran_in_place = false;
  run_on_main_thread([&] { ran_in_place = true; });
  EXPECT_TRUE(ran_in_place);

  bool done = false;
  bool ran_on_main = false;
  std::thread worker([&] {
    run_on_main_thread([&] { ran_on_main = on_main_thread(); });
    // Posted after run_on_main_thread returns, done keeps the loop turning until that call has
    // finished on it.
    post_to_main_thread([&] { done = true; });
  });
  run_until(done);
  worker.join();
  EXPECT_TRUE(ran_on_main);
}

TEST(MainThread, AMainThreadOwnedObjectIsDestroyedOnTheMainThreadWhoeverDropsItLast) {
  struct Watched {
    explicit Watched(std::vector<bool>& ends) : ends(ends) {}
    ~Watched() { ends.push_back(on_main_thread()); }
    std::vector<bool>& ends;
  };
  std::vector<bool> ends;
  auto dropped_on_worker = make_main_thread_owned<Watched>(ends);
  std::thread worker([last = std::move(dropped_on_worker)]() mutable { last.reset(); });
  worker.join();
  // Released on a worker, the object is not destroyed there; destruction waits for the loop.
  EXPECT_TRUE(ends.empty());
  while (ends.empty()) g_main_context_iteration(g_main_context_default(), TRUE);
  EXPECT_EQ(ends, (std::vector<bool>{true}));

  // Released on the main thread, it is destroyed at once without an iteration.
  make_main_thread_owned<Watched>(ends).reset();
  EXPECT_EQ(ends, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace quill::shell
