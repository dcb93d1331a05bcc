/*
 * Tests ModalKeys, which decides for each key event whether it passes, given whether a modal view
 * is up and whether the event is aimed at it. Because the object remembers held keys between
 * calls, each case feeds a fresh instance a sequence of steps. A key whose press reached a modal
 * view that then closed has its repeats, its release and later copies of that press held back,
 * until the key is pressed again at a later time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/modal_keys.h"

namespace quill::shell {
namespace {

using Kind = ModalKeys::Kind;

// modal says whether a modal view is up, to_modal_view whether the event goes to it, passes the
// expected answer.
struct KeyStep {
  Kind kind;
  uint16_t keycode;
  uint32_t time;
  bool modal;
  bool to_modal_view;
  bool passes;
};

constexpr uint16_t kReturn = 36;
constexpr uint16_t kA = 38;
constexpr Kind kPress = Kind::kPress;
constexpr Kind kRelease = Kind::kRelease;

struct KeyCase {
  const char* name;
  std::vector<KeyStep> steps;
};

TEST(ModalKeys, PassOnlyWhatIsMeantForTheViewThatHasTheKeyboard) {
  // In the wrap-around case 0xfffffffa counts as after 0xfffffff0 and 5 as after both, so times
  // compare modulo 2^32.
  const std::vector<KeyCase> cases = {
      {"no modal view: everything passes",
       {{kPress, kA, 10, false, false, true}, {kRelease, kA, 20, false, false, true}}},
      {"a key pressed, repeated and released at the modal view",
       {{kPress, kA, 10, true, true, true},
        {kPress, kA, 40, true, true, true},
        {kRelease, kA, 50, true, true, true}}},
      {"while modal, nothing reaches another widget",
       {{kPress, kA, 10, true, false, false}, {kRelease, kA, 20, true, false, false}}},
      {"a Return that ends the modal view on its key-down: its repeats and key-up stay away",
       {{kPress, kReturn, 10, true, true, true},
        {kPress, kReturn, 40, false, false, false},
        {kPress, kReturn, 70, false, false, false},
        {kRelease, kReturn, 80, false, false, false},
        {kPress, kReturn, 200, false, false, true},
        {kRelease, kReturn, 260, false, false, true}}},
      {"WebKit's copy of a press that comes after the release stays away too",
       {{kPress, kReturn, 10, true, true, true},
        {kRelease, kReturn, 30, true, true, true},
        {kPress, kReturn, 10, true, true, true},
        {kPress, kReturn, 10, false, false, false},
        {kRelease, kReturn, 30, false, false, false},
        {kPress, kReturn, 90, false, false, true}}},
      {"only the key that went down meanwhile is held back",
       {{kPress, kReturn, 10, true, true, true},
        {kPress, kA, 20, false, false, true},
        {kRelease, kA, 30, false, false, true},
        {kRelease, kReturn, 40, false, false, false}}},
      {"a key pressed before the modal view came is released at it",
       {{kPress, kA, 10, false, false, true}, {kRelease, kA, 20, true, true, true}}},
      {"times wrap around",
       {{kPress, kA, 0xfffffff0u, true, true, true},
        {kRelease, kA, 0xfffffffau, false, false, false},
        {kPress, kA, 5, false, false, true}}},
  };
  // A fresh ModalKeys per case keeps held keys from leaking between cases.
  for (const auto& c : cases) {
    ModalKeys keys;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const KeyStep& step = c.steps[i];
      EXPECT_EQ(keys.passes({step.kind, step.keycode, step.time}, step.modal, step.to_modal_view),
                step.passes)
          << c.name << ", step " << i;
    }
  }
}

TEST(ModalKeys, ForgetKeysWhoseReleaseWentToAnotherWindow) {
  ModalKeys keys;
  EXPECT_TRUE(keys.passes({kPress, kA, 10}, true, true));
  // After forget_held, a press that would have been held back as a repeat passes.
  keys.forget_held();
  EXPECT_TRUE(keys.passes({kPress, kA, 40}, false, false));
}

}  // namespace
}  // namespace quill::shell
