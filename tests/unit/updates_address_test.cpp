/*
 * Checks is_accepted_download_address with version 1.2.0 and host cdn.example. An address passes
 * only when it is https on exactly that host, on the default port or an explicit 443. Its path
 * must also lie inside the quillchain/desktop/1.2.0/ folder, with no query, fragment, user info,
 * traversal or percent-encoded dots.
 */
#include <gtest/gtest.h>

#include "updates/download_address.h"

namespace quill::updates {
namespace {

// A folder name not followed by a slash is refused, as are other versions, including a pre-release
// of the same core. So are a host that merely starts with cdn.example, port 8443, an empty query
// marker, a backslash before @, a leading space and a relative path.
TEST(DownloadAddress, AcceptsOnlyTheVersionFolderOnTheCdn) {
  const struct {
    const char* address;
    bool accepted;
  } cases[] = {
      {"https://cdn.example/quillchain/desktop/1.2.0/quillmarket_1.2.0_amd64.deb", true},
      {"https://cdn.example:443/quillchain/desktop/1.2.0/q.deb", true},
      {"https://cdn.example/quillchain/desktop/1.2.0/", true},
      {"https://cdn.example/quillchain/desktop/1.2.0q.deb", false},
      {"https://cdn.example/quillchain/desktop/1.2.1/q.deb", false},
      {"https://cdn.example/quillchain/desktop/1.2.0-rc.1/q.deb", false},
      {"https://cdn.example/quillchain/desktop/q.deb", false},
      {"http://cdn.example/quillchain/desktop/1.2.0/q.deb", false},
      {"https://other.example/quillchain/desktop/1.2.0/q.deb", false},
      {"https://cdn.example.evil/quillchain/desktop/1.2.0/q.deb", false},
      {"https://cdn.example:8443/quillchain/desktop/1.2.0/q.deb", false},
      {"https://cdn.example/quillchain/desktop/1.2.0/q.deb?", false},
      {"https://cdn.example/quillchain/desktop/1.2.0/q.deb?x=1", false},
      {"https://cdn.example/quillchain/desktop/1.2.0/q.deb#f", false},
      {"https://user@cdn.example/quillchain/desktop/1.2.0/q.deb", false},
      {"https://:pw@cdn.example/quillchain/desktop/1.2.0/q.deb", false},
      {"https://cdn.example/quillchain/desktop/1.2.0/../../x/q.deb", false},
      {"https://cdn.example/quillchain/desktop/1.2.0/%2e%2E/q.deb", false},
      {"https://cdn.example\\@evil/quillchain/desktop/1.2.0/q.deb", false},
      {" https://cdn.example/quillchain/desktop/1.2.0/q.deb", false},
      {"/quillchain/desktop/1.2.0/q.deb", false},
  };
  // The version folder must equal the version passed here, which is why 1.2.1 and 1.2.0-rc.1 fail.
  for (const auto& c : cases)
    EXPECT_EQ(is_accepted_download_address(c.address, "1.2.0", "cdn.example"), c.accepted)
        << c.address;
}

}  // namespace
}  // namespace quill::updates
