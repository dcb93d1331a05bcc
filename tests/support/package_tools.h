#pragma once

#include <unistd.h>

// Helpers for tests that drive real tools (minisign, dpkg-deb, dpkg) in a scratch directory.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace quill::updates::testing {

// CTest runs test cases as parallel processes: each gets a directory of its own.
inline std::filesystem::path fresh_directory(const std::string& name) {
  const auto path =
      std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

inline int run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string base64_of_file(const std::filesystem::path& path) {
  const auto out = path.string() + ".b64";
  EXPECT_EQ(std::system(("base64 -w0 '" + path.string() + "' > '" + out + "'").c_str()), 0);
  return read_file(out);
}

// A minisign key pair without a password, made by the real tool.
struct MinisignKey {
  std::filesystem::path secret;
  std::filesystem::path public_key;

  static MinisignKey generate(const std::filesystem::path& directory, const std::string& name) {
    MinisignKey key{directory / (name + ".key"), directory / (name + ".pub")};
    EXPECT_EQ(
        run("minisign -G -W -p '" + key.public_key.string() + "' -s '" + key.secret.string() + "'"),
        0);
    return key;
  }

  // Signs with the tool; `legacy` asks for the non-prehashed form. Gives the signature file.
  std::filesystem::path sign(const std::filesystem::path& file, bool legacy = false,
                             const std::string& trusted_comment = "release") const {
    const auto signature = file.string() + (legacy ? ".legacy.minisig" : ".minisig");
    EXPECT_EQ(
        run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + secret.string() +
            "' -t '" + trusted_comment + "' -x '" + signature + "' -m '" + file.string() + "'"),
        0);
    return signature;
  }
};

}  // namespace quill::updates::testing
