#include <gtest/gtest.h>

#include <string>

#include "policy/external_link.h"
#include "url/parsed_url.h"

namespace quill::policy {
namespace {

TEST(ShouldOpenExternally, OnlyHttpsWithoutCredentials) {
  for (const char* text : {"https://example.test/a?b#c", "https://example.test:8443/"}) {
    const auto url = parse_url(text);
    ASSERT_TRUE(url) << text;
    EXPECT_TRUE(should_open_externally(*url)) << text;
  }
  for (const char* text :
       {"mailto:someone@example.test", "http://example.test/", "https://user@example.test/",
        "https://:pw@example.test/", "javascript:alert(1)", "file:///etc/passwd"}) {
    const auto url = parse_url(text);
    ASSERT_TRUE(url) << text;
    EXPECT_FALSE(should_open_externally(*url)) << text;
  }
}

}  // namespace
}  // namespace quill::policy
