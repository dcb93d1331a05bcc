#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace quill::shell {

// Which key events a window lets through while one of its views is modal, and after: only those
// for the modal view while it is modal; and afterwards none of what is left of a key that went
// down meanwhile, which would reach whatever view has the focus once the modal one is gone (a
// Return that closes a dialog on its key-down sends its key-up to the view below). What is left:
// its auto-repeats, its release, and the copies WebKit sends again of key events its page did
// not handle, which carry the original's time and may come after the release.
class ModalKeys {
 public:
  enum class Kind { kPress, kRelease };
  struct Key {
    Kind kind;
    uint16_t keycode;  // hardware keycode
    uint32_t time;     // the X server's milliseconds
  };

  bool passes(Key key, bool modal, bool to_modal_view);
  // The window lost the keyboard: the releases of keys still down go to another window.
  void forget_held() { pressed_in_modal_.clear(); }

 private:
  // Keys that went down while a view was modal: none while still down, else the release's time.
  std::map<uint16_t, std::optional<uint32_t>> pressed_in_modal_;
};

}  // namespace quill::shell
