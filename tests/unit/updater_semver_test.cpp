/*
 * Checks that parse_semver accepts only well-formed semantic versions and that compare_semver
 * orders them by precedence.
 */
#include <gtest/gtest.h>

#include "updater/semver.h"

namespace quill::updater {
namespace {

TEST(SemVer, RefusesWhatIsNotAVersion) {
  // The refused strings cover too few or too many numeric parts, a v prefix, leading zeros in core
  // numbers or numeric pre-release identifiers, and empty identifiers or suffixes. They also cover
  // underscores, leading spaces and a non-digit core part.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.3-",
                           "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3-a_b", " 1.2.3", "1.2.x"})
    EXPECT_FALSE(parse_semver(text)) << text;
  // Leading zeros are allowed in alphanumeric pre-release identifiers and in build metadata.
  for (const char* text : {"0.1.2", "1.0.0-0A.is.legal", "1.0.0+001", "10.20.30-rc.1+build.5"})
    EXPECT_TRUE(parse_semver(text)) << text;
}

TEST(SemVer, OrdersByPrecedence) {
  // Each is lower than the next.
  const char* ordered[] = {"0.1.1",
                           "0.1.2-alpha",
                           "0.1.2-alpha.1",
                           "0.1.2-alpha.beta",
                           "0.1.2-beta",
                           "0.1.2-beta.2",
                           "0.1.2-beta.11",
                           "0.1.2-rc.1",
                           "0.1.2",
                           "0.1.10",
                           "0.2.0",
                           "1.0.0",
                           "2.0.0",
                           "10.0.0",
                           "99999999999999999999.0.0"};
  // Each adjacent pair is compared in both orders. The last entry is past the 64-bit maximum of
  // 18446744073709551615, so parsing and ordering must still work for it.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(compare_semver(*parse_semver(ordered[i]), *parse_semver(ordered[i + 1])), 0)
        << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(compare_semver(*parse_semver(ordered[i + 1]), *parse_semver(ordered[i])), 0);
  }
  // Build metadata takes no part in precedence, so these compare equal.
  EXPECT_EQ(compare_semver(*parse_semver("0.1.2+a"), *parse_semver("0.1.2+b")), 0);
}

}  // namespace
}  // namespace quill::updater
