#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/app_paths.h"

namespace quill::platform {
namespace {

void set_or_unset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

TEST(ApplicationDataDirectory, FollowsTheUserDataDirectory) {
  struct Case {
    std::optional<std::string> xdg_data_home;
    std::string expected;
  };
  const Case cases[] = {
      {"/data/xdg", "/data/xdg/com.quillmarket.desktop"},
      {std::nullopt, "/home/quill/.local/share/com.quillmarket.desktop"},
      {"", "/home/quill/.local/share/com.quillmarket.desktop"},
      {"relative/share", "/home/quill/.local/share/com.quillmarket.desktop"},
  };
  setenv("HOME", "/home/quill", 1);
  for (const Case& c : cases) {
    set_or_unset("XDG_DATA_HOME", c.xdg_data_home);
    EXPECT_EQ(application_data_directory(), c.expected) << c.xdg_data_home.value_or("(unset)");
  }
}

}  // namespace
}  // namespace quill::platform
