/*
 * A Channel keeps a weak reference to the view. send takes a strong reference on the calling
 * thread, then posts the delivery to the main thread. There it checks the WebView stored on the
 * widget and the document generation, and either delivers the message or runs undelivered.
 */
#include "shell/channel.h"

#include "shell/main_thread.h"
#include "shell/web_view.h"

namespace quill::shell {

Channel::Channel(WebKitWebView* view, uint64_t id, uint64_t document_generation)
    : id_(id), document_generation_(document_generation) {
  // The reference is weak, so an open channel does not keep its view alive.
  g_weak_ref_init(&view_, view);
}

Channel::~Channel() { g_weak_ref_clear(&view_); }

bool Channel::send(std::string message_json, std::function<void()> undelivered) const {
  // This is a strong reference or null. The posted task holds it until the unref at its end.
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
  if (view == nullptr) return false;
  post_to_main_thread([view, id = id_, generation = document_generation_,
                       message = std::move(message_json),
                       undelivered = std::move(undelivered)]() mutable {
    auto* owner = static_cast<WebView*>(g_object_get_data(G_OBJECT(view), "quill-web-view"));
    // A different generation means the document was replaced after the channel opened.
    if (owner != nullptr && owner->document_generation() == generation) {
      owner->deliver_on_channel(id, message, std::move(undelivered));
    } else if (undelivered) {
      undelivered();
    }
    g_object_unref(view);
  });
  return true;
}

}  // namespace quill::shell
