#include <gtest/gtest.h>

#include "policy/inert_document.h"
#include "url/parsed_url.h"

namespace quill::policy {
namespace {

TEST(InertDocument, OnlyTheBlankAndSrcdocDocuments) {
  struct Case {
    const char* url;
    bool inert;
  };
  for (const Case& c : {
           Case{"about:blank", true},
           Case{"about:blank#top", true},
           Case{"about:blank?x=1", true},
           Case{"about:srcdoc", true},
           Case{"about:srcdoc#part", true},
           Case{"about:srcdoc?x=1", false},
           Case{"about:Blank", false},
           Case{"about:blank/", false},
           Case{"about:config", false},
           Case{"about://host/blank", false},
           Case{"data:text/html,blank", false},
           Case{"https://example.test/blank", false},
       }) {
    const auto url = parse_url(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(is_inert_document(*url), c.inert) << c.url;
  }
}

}  // namespace
}  // namespace quill::policy
