#include "shell/modal_keys.h"

namespace quill::shell {

bool ModalKeys::passes(Kind kind, uint16_t keycode, bool modal, bool to_modal_view) {
  bool was_held = false;
  if (kind == Kind::kRelease) {
    was_held = held_.erase(keycode) > 0;
  } else if (modal) {
    held_.insert(keycode);
  } else {
    // Without a release in between, a press is the key's auto-repeat.
    was_held = held_.contains(keycode);
  }
  if (modal) return to_modal_view;
  return !was_held;
}

}  // namespace quill::shell
