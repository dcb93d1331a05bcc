#include "shell/main_thread.h"

#include <future>

#include <glib.h>

namespace quill::shell {
namespace {

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

void post_to_main_thread(std::function<void()> work) {
  g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, run_posted,
                             new std::function<void()>(std::move(work)), free_posted);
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
