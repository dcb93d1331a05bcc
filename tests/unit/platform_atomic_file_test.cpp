#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/atomic_file.h"
#include "support/temporary_directory.h"

namespace quill::platform {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class AtomicFile : public ::testing::Test {
 protected:
  quill::testing::TemporaryDirectory temporary_;
  const fs::path dir_ = temporary_.path();
};

TEST_F(AtomicFile, ReplacesTheTargetWithAnOwnerOnlyFile) {
  const fs::path target = dir_ / "record.json";
  std::ofstream(target) << "previous content that is longer";
  fs::permissions(target, fs::perms::all);

  ASSERT_TRUE(write_file_atomically(target, std::string("new\0bytes", 9)));
  EXPECT_EQ(read_file(target), std::string("new\0bytes", 9));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"record.json"});
}

TEST_F(AtomicFile, FailuresRemoveTheTemporaryAndKeepTheTarget) {
  std::signal(SIGXFSZ, SIG_IGN);
  const fs::path occupied = dir_ / "occupied";
  fs::create_directories(occupied / "child");
  auto commit = replace_file_atomically(occupied, "x");
  ASSERT_FALSE(commit);
  EXPECT_EQ(commit.error().step, AtomicWriteStep::commit);

  const fs::path target = dir_ / "record.json";
  std::ofstream(target) << "old";
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1;
  setrlimit(RLIMIT_FSIZE, &small);
  auto write = replace_file_atomically(target, "new content");
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error().step, AtomicWriteStep::write);
  EXPECT_EQ(read_file(target), "old");

  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"occupied", "record.json"}));

  auto missing = replace_file_atomically(dir_ / "absent" / "record.json", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().step, AtomicWriteStep::create_temporary);
}

TEST(CreateMissingDirectories, CreatesParentsWithTheUmaskApplied) {
  quill::testing::TemporaryDirectory temporary;
  const fs::path& root = temporary.path();
  struct Case {
    mode_t umask_value;
    fs::perms expected;
  };
  const Case cases[] = {
      {022, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec},
      {077, fs::perms::owner_all},
  };
  for (const Case& c : cases) {
    const fs::path leaf = root / std::to_string(c.umask_value) / "a" / "b";
    mode_t previous = umask(c.umask_value);
    auto created = create_missing_directories(leaf);
    auto again = create_missing_directories(leaf);
    umask(previous);
    ASSERT_TRUE(created) << created.error();
    EXPECT_TRUE(again);
    EXPECT_EQ(fs::status(leaf).permissions(), c.expected);
    EXPECT_EQ(fs::status(leaf.parent_path()).permissions(), c.expected);
  }
  std::ofstream(root / "file") << "x";
  EXPECT_FALSE(create_missing_directories(root / "file"));
  EXPECT_FALSE(create_missing_directories(root / "file" / "below"));
}

}  // namespace
}  // namespace quill::platform
