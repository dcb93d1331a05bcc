/*
 * Checks that a dotted name becomes an object path: a leading slash is added, each dot becomes a
 * slash and each dash an underscore.
 */
#include <gtest/gtest.h>

#include "platform/single_instance.h"

namespace quill::platform {
namespace {

TEST(SingleInstance, ObjectPathReplacesDotsAndDashes) {
  EXPECT_EQ(single_instance_object_path("com.quillmarket.desktop.SingleInstance"),
            "/com/quillmarket/desktop/SingleInstance");
  EXPECT_EQ(single_instance_object_path("a-b.c"), "/a_b/c");
}

}  // namespace
}  // namespace quill::platform
