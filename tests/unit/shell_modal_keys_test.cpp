#include <gtest/gtest.h>

#include <vector>

#include "shell/modal_keys.h"

namespace quill::shell {
namespace {

using Kind = ModalKeys::Kind;

struct KeyStep {
  Kind kind;
  uint16_t keycode;
  bool modal;
  bool to_modal_view;
  bool passes;
};

constexpr uint16_t kReturn = 36;
constexpr uint16_t kA = 38;

struct KeyCase {
  const char* name;
  std::vector<KeyStep> steps;
};

TEST(ModalKeys, PassOnlyWhatIsMeantForTheViewThatHasTheKeyboard) {
  const std::vector<KeyCase> cases = {
      {"no modal view: everything passes",
       {{Kind::kPress, kA, false, false, true}, {Kind::kRelease, kA, false, false, true}}},
      {"a key pressed and released at the modal view",
       {{Kind::kPress, kA, true, true, true},
        {Kind::kPress, kA, true, true, true},
        {Kind::kRelease, kA, true, true, true}}},
      {"while modal, nothing reaches another widget",
       {{Kind::kPress, kA, true, false, false}, {Kind::kRelease, kA, true, false, false}}},
      {"a Return that ends the modal view on its key-down: repeats and key-up stay away",
       {{Kind::kPress, kReturn, true, true, true},
        {Kind::kPress, kReturn, false, false, false},
        {Kind::kPress, kReturn, false, false, false},
        {Kind::kRelease, kReturn, false, false, false},
        {Kind::kPress, kReturn, false, false, true},
        {Kind::kRelease, kReturn, false, false, true}}},
      {"only the key that went down meanwhile is held back",
       {{Kind::kPress, kReturn, true, true, true},
        {Kind::kPress, kA, false, false, true},
        {Kind::kRelease, kA, false, false, true},
        {Kind::kRelease, kReturn, false, false, false}}},
      {"a key pressed before the modal view came is released at it",
       {{Kind::kPress, kA, false, false, true}, {Kind::kRelease, kA, true, true, true}}},
  };
  for (const auto& c : cases) {
    ModalKeys keys;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const KeyStep& step = c.steps[i];
      EXPECT_EQ(keys.passes(step.kind, step.keycode, step.modal, step.to_modal_view), step.passes)
          << c.name << ", step " << i;
    }
  }
}

TEST(ModalKeys, ForgetKeysWhoseReleaseWentToAnotherWindow) {
  ModalKeys keys;
  EXPECT_TRUE(keys.passes(Kind::kPress, kA, true, true));
  keys.forget_held();
  EXPECT_TRUE(keys.passes(Kind::kPress, kA, false, false));
}

}  // namespace
}  // namespace quill::shell
