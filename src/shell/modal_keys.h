#pragma once

#include <cstdint>
#include <set>

namespace quill::shell {

// Which key events a window lets through while one of its views is modal, and after: only those
// for the modal view while it is modal; and afterwards none of the repeats and the release of a
// key that went down meanwhile, which would reach whatever view has the focus once the modal one
// is gone (a Return that closes a dialog on its key-down sends its key-up to the view below).
class ModalKeys {
 public:
  enum class Kind { kPress, kRelease };

  bool passes(Kind kind, uint16_t keycode, bool modal, bool to_modal_view);
  // The window lost the keyboard: the releases of keys still down go to another window.
  void forget_held() { held_.clear(); }

 private:
  // Hardware keycodes that went down while a view was modal and have not come up since.
  std::set<uint16_t> held_;
};

}  // namespace quill::shell
