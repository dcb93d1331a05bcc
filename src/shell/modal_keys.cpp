#include "shell/modal_keys.h"

namespace quill::shell {
namespace {

// X server times wrap around every 49 days.
bool not_after(uint32_t time, uint32_t reference) {
  return static_cast<int32_t>(time - reference) <= 0;
}

}  // namespace

bool ModalKeys::passes(Key key, bool modal, bool to_modal_view) {
  auto found = pressed_in_modal_.find(key.keycode);
  bool known = found != pressed_in_modal_.end();
  // Still down, or an event from before its release: a repeat, the release, or a copy.
  bool leftover = known && (!found->second || not_after(key.time, *found->second));
  if (key.kind == Kind::kRelease) {
    if (known && (!found->second || !not_after(key.time, *found->second))) found->second = key.time;
  } else if (!leftover) {
    if (known) pressed_in_modal_.erase(found);
    if (modal) pressed_in_modal_[key.keycode] = std::nullopt;
  }
  if (modal) return to_modal_view;
  return !leftover && !(known && key.kind == Kind::kRelease);
}

}  // namespace quill::shell
