#include <gtest/gtest.h>

#include "updater/package_version.h"

namespace quill::updater {
namespace {

TEST(PackageVersion, OnlyTheOfferedVersionNewerThanTheRunningOnePasses) {
  struct Case {
    const char* control;
    const char* offered;
    bool allowed;
  };
  const Case cases[] = {
      {"0.1.3", "0.1.3", true},
      {"0.1.3+build.7", "0.1.3+build.7", true},
      // A signed older package, or the running one, served under a newer feed entry.
      {"0.1.1", "0.1.3", false},
      {"0.1.2", "0.1.3", false},
      {"0.1.4", "0.1.3", false},
      {"0.1.3-rc.1", "0.1.3", false},
      {"0.1.3 ", "0.1.3", false},
      {"", "0.1.3", false},
      // Not newer than the running version.
      {"0.1.2", "0.1.2", false},
      {"0.1.2+build.7", "0.1.2+build.7", false},
      {"0.1.1", "0.1.1", false},
      {"0.1.2-rc.1", "0.1.2-rc.1", false},
      {"x", "x", false},
  };
  for (const auto& test : cases)
    EXPECT_EQ(check_package_version(test.control, test.offered, "0.1.2").ok(), test.allowed)
        << test.control << " offered as " << test.offered;
}

}  // namespace
}  // namespace quill::updater
