#include <gtest/gtest.h>

#include <string>

#include "policy/hex_checks.h"

namespace quill::policy {
namespace {

TEST(IsAddress, AcceptsFortyHexDigitsOfEitherCase) {
  EXPECT_TRUE(is_address("0x" + std::string(20, 'a') + std::string(20, 'F')));
  EXPECT_TRUE(is_address("0x52908400098527886E0F7030069857D2E4169EE7"));
  for (const std::string& text :
       {"0X" + std::string(40, 'a'), "0x" + std::string(39, 'a'), "0x" + std::string(41, 'a'),
        "0x" + std::string(39, 'a') + "g", std::string(42, 'a'), std::string()}) {
    EXPECT_FALSE(is_address(text)) << text;
  }
}

TEST(IsHexData, AcceptsEvenHexUpToTheSizeLimit) {
  const size_t limit = 2 + 2 * (512 * 1024 + 1024);
  EXPECT_TRUE(is_hex_data("0x"));
  EXPECT_TRUE(is_hex_data("0xdeADbe"));
  EXPECT_TRUE(is_hex_data("0x" + std::string(limit - 2, 'a')));
  EXPECT_FALSE(is_hex_data("0x" + std::string(limit, 'a')));
  for (const char* text : {"0x0", "0X00", "00", "0x0g", "", "0"}) {
    EXPECT_FALSE(is_hex_data(text)) << text;
  }
  EXPECT_FALSE(is_hex_data(std::nullopt));
}

}  // namespace
}  // namespace quill::policy
