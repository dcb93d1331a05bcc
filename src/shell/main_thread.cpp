#include "shell/main_thread.h"

#include <future>
#include <thread>

#include <glib.h>

namespace quill::shell {
namespace {

// Static initialisation runs on the thread that runs main.
const std::thread::id kMainThread = std::this_thread::get_id();

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

bool on_main_thread() { return std::this_thread::get_id() == kMainThread; }

void post_to_main_thread(std::function<void()> work) {
  // Always queued, never run in place (g_main_context_invoke would run it at once on the main
  // thread, or on the caller's thread while the loop is not running): so only the main loop runs
  // it, and posts from every thread keep the order in which they were made.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, new std::function<void()>(std::move(work)),
                        free_posted);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void run_on_main_thread(const std::function<void()>& work) {
  if (on_main_thread()) {
    work();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  post_to_main_thread([&] {
    work();
    done.set_value();
  });
  finished.wait();
}

}  // namespace quill::shell
