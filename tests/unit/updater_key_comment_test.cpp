// The release update key file names its own key id in its comment line, in the 16 hex digits
// that minisign writes.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <sodium.h>

#include "deployment_config.h"

namespace {

std::optional<std::string> decode_base64(std::string_view text) {
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

constexpr std::string_view kCommentPrefix = "untrusted comment: minisign public key ";

struct KeyFile {
  std::string comment;
  // From the key record itself: the little-endian number of its key id bytes.
  std::uint64_t key_id = 0;
};

std::optional<KeyFile> read_key_file(std::string_view key_base64) {
  const auto text = decode_base64(key_base64);
  if (!text) return std::nullopt;
  const auto newline = text->find('\n');
  if (newline == std::string::npos) return std::nullopt;
  auto key_line = std::string_view(*text).substr(newline + 1);
  if (key_line.ends_with('\n')) key_line.remove_suffix(1);
  const auto record = decode_base64(key_line);
  if (!record || record->size() != 42 || !record->starts_with("Ed")) return std::nullopt;
  KeyFile file{text->substr(0, newline)};
  for (int i = 7; i >= 0; --i)
    file.key_id = file.key_id << 8 | static_cast<unsigned char>((*record)[2 + i]);
  return file;
}

std::string sixteen_digits(std::uint64_t key_id) {
  char id[17];
  std::snprintf(id, sizeof id, "%016" PRIX64, key_id);
  return id;
}

TEST(UpdateKeyComment, TheReleaseKeyNamesItsOwnIdInSixteenDigits) {
  const auto key = read_key_file(QUILL_RELEASE_UPDATE_PUBLIC_KEY);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->comment, std::string(kCommentPrefix) + sixteen_digits(key->key_id));
}

// The test stack's key file is written by the minisign tool (older ones drop leading zeros): the
// id read from the record above is the number the tool names.
TEST(UpdateKeyComment, TheIdIsReadAsTheToolReadsIt) {
  const auto key = read_key_file(quill::deployment::kUpdatePublicKey);
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->comment.starts_with(kCommentPrefix));
  EXPECT_EQ(std::stoull(key->comment.substr(kCommentPrefix.size()), nullptr, 16), key->key_id);
}

}  // namespace
