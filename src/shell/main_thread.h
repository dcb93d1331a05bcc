#pragma once

#include <functional>

namespace quill::shell {

// The GTK main loop owns every window and web view. Workers reach them only through these.

// Runs `work` on the main thread and waits for it; runs it at once when already there.
void run_on_main_thread(const std::function<void()>& work);

// Queues `work` for the main thread and returns; calls keep their order.
void post_to_main_thread(std::function<void()> work);

bool on_main_thread();

}  // namespace quill::shell
