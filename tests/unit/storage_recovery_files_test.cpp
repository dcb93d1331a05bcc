/*
 * Tests the file-backed recovery store through CommandRunner. Each record is a file named by its
 * key plus ".json" in a "recovery" directory under the data directory. A failed write leaves the
 * old file and no temporary behind. Further tests cover refusal messages for each key route,
 * callers other than the wallet page, read, write and removal failures, removal of leftover
 * temporaries by a command, and recovery_directory_is_clear. The data directory does not exist at
 * the start, so tests can see whether a command created it.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "storage/recovery_files.h"
#include "support/command_runner.h"
#include "support/temporary_directory.h"

namespace quill::storage {
namespace {

namespace fs = std::filesystem;
using testing::CommandRunner;
using testing::outcome;

const std::string kKey = "quillmarket.broadcast.v1.4663.0x0123456789abcdef0123456789abcdef01234567";
// Hex digits are not case-folded: this key names a file separate from kKey's.
const std::string kUpperKey =
    "quillmarket.broadcast.v1.4663.0x0123456789ABCDEF0123456789ABCDEF01234567";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// directory_iterator throws if dir does not exist.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class RecoveryFiles : public ::testing::Test {
 protected:
  void SetUp() override { runner_.emplace(StorageLocation{data_, "com.quillmarket.desktop"}); }

  fs::path recovery() const { return data_ / "recovery"; }
  fs::path record(const std::string& key = kKey) const { return recovery() / (key + ".json"); }

  quill::testing::TemporaryDirectory temporary_;
  const fs::path root_ = temporary_.path();
  const fs::path data_ = root_ / "share" / "com.quillmarket.desktop";
  std::optional<CommandRunner> runner_;
};

TEST_F(RecoveryFiles, ReadOfAMissingRecordIsNullAndCreatesTheDirectory) {
  auto got = runner_->get(kKey);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->is_null());
  EXPECT_TRUE(fs::is_directory(recovery()));
  EXPECT_TRUE(names_in(recovery()).empty());
}

// The trailing newline is stored and read back byte for byte, and the mode is 0600. A second
// remove of a missing record succeeds with null.
TEST_F(RecoveryFiles, RecordHoldsExactlyTheValueOwnerOnlyAndNoTemporaryIsLeft) {
  ASSERT_TRUE(runner_->set(kKey, "{\"nonce\":1}"));
  ASSERT_TRUE(runner_->set(kKey, "{\"nonce\":2}\n"));
  EXPECT_EQ(read_file(record()), "{\"nonce\":2}\n");
  EXPECT_EQ(fs::status(record()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names_in(recovery()), std::set<std::string>{kKey + ".json"});
  EXPECT_EQ(*runner_->get(kKey), "{\"nonce\":2}\n");

  ASSERT_TRUE(runner_->remove(kKey));
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_TRUE(runner_->get(kKey)->is_null());
  EXPECT_TRUE(runner_->remove(kKey)->is_null());
}

TEST_F(RecoveryFiles, UpperCaseKeyNamesItsOwnFile) {
  ASSERT_TRUE(runner_->set(kUpperKey, "upper"));
  EXPECT_EQ(read_file(record(kUpperKey)), "upper");
  EXPECT_TRUE(runner_->get(kKey)->is_null());
}

// 80,000 bytes are accepted. 80,001 are refused with the size message even for keys that are
// invalid, so the size check runs first.
TEST_F(RecoveryFiles, ValueLimitComesBeforeTheKey) {
  const std::string largest(80'000, 'x');
  EXPECT_EQ(outcome(runner_->set(kKey, largest)), "ok");
  EXPECT_EQ(read_file(record()), largest);
  for (const std::string& key :
       {kKey, std::string("quillmarket.broadcast.nope"), std::string("no.such.key")}) {
    EXPECT_EQ(outcome(runner_->set(key, largest + "x")), "Storage value too large.") << key;
  }
}

// Keys with the "quillmarket.broadcast." prefix get the recovery message, and others get the
// storage message. "quillmarket.broadcasts" lacks the dot after the prefix, so it takes the
// storage route. None of these commands creates the data directory.
TEST_F(RecoveryFiles, RefusedKeysGetTheMessageOfTheirRoute) {
  const std::string digits = "0123456789abcdef0123456789abcdef01234567";
  const std::string refused_recovery_keys[] = {
      "quillmarket.broadcast.v1.4663.0x" + digits.substr(1),
      "quillmarket.broadcast.v1.4663.0x" + digits + "a",
      "quillmarket.broadcast.v1.4663.0x" + digits.substr(1) + "g",
      "quillmarket.broadcast.v1.1.0x" + digits,
      "quillmarket.broadcast.v1.4663.0X" + digits,
      "quillmarket.broadcast.",
  };
  for (const std::string& key : refused_recovery_keys) {
    EXPECT_EQ(outcome(runner_->get(key)), "Invalid recovery key.") << key;
    EXPECT_EQ(outcome(runner_->set(key, "v")), "Invalid recovery key.") << key;
    EXPECT_EQ(outcome(runner_->remove(key)), "Invalid recovery key.") << key;
  }
  for (const std::string key : {"quillmarket.wallet.V1", "quillmarket.broadcasts"}) {
    EXPECT_EQ(outcome(runner_->get(key)), "Invalid storage key.") << key;
    EXPECT_EQ(outcome(runner_->set(key, "v")), "Invalid storage key.") << key;
    EXPECT_EQ(outcome(runner_->remove(key)), "Invalid storage key.") << key;
  }
  EXPECT_FALSE(fs::exists(data_));
}

// The record is replaced by two byte sequences the read rejects, by a directory and by a FIFO. All
// four give the same read failure.
TEST_F(RecoveryFiles, UnreadableRecordsFailTheRead) {
  const std::function<void(const fs::path&)> spoilers[] = {
      [](const fs::path& p) { write_file(p, "{\"a\":\"\xC3\x28\"}"); },
      [](const fs::path& p) { write_file(p, "\xED\xA0\x80"); },
      [](const fs::path& p) { fs::create_directory(p); },
      [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
  };
  for (const auto& spoil : spoilers) {
    fs::remove_all(recovery());
    fs::create_directories(recovery());
    spoil(record());
    EXPECT_EQ(outcome(runner_->get(kKey)), "Pending transaction recovery could not be read.");
  }
}

// A wrong view name, page or origin is refused even with an oversize value, so the caller check
// comes before the size limit. A caller with no readable URL gets the cancelled error instead, and
// nothing is created.
TEST_F(RecoveryFiles, CallersOtherThanTheWalletPageTouchNothing) {
  const FixedCallingView callers[] = {
      {"market", "quill://localhost/wallet.html"},
      {"wallet", "quill://localhost/updater.html"},
      {"wallet", "https://market.example/wallet.html"},
  };
  for (const auto& caller : callers) {
    const std::string refusal = "Only the local wallet may use this command.";
    EXPECT_EQ(outcome(runner_->get(kKey, caller)), refusal);
    EXPECT_EQ(outcome(runner_->set(kKey, "v", caller)), refusal);
    EXPECT_EQ(outcome(runner_->set(kKey, std::string(80'001, 'x'), caller)), refusal);
    EXPECT_EQ(outcome(runner_->remove(kKey, caller)), refusal);
  }
  const FixedCallingView unreadable{"wallet", std::nullopt};
  auto refused = runner_->set(kKey, "v", unreadable);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), wallet_cancelled_error());
  EXPECT_FALSE(fs::exists(root_ / "share"));
}

// Lowers a resource limit for one scope, so a system call fails the way a full disk or an
// exhausted process would.
class ScopedLimit {
 public:
  ScopedLimit(int resource, rlim_t soft) : resource_(resource) {
    getrlimit(resource_, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    setrlimit(resource_, &lowered);
  }
  ~ScopedLimit() { setrlimit(resource_, &saved_); }

 private:
  int resource_;
  rlimit saved_{};
};

// The lowest free descriptor: a limit of that many makes the next open fail.
rlim_t lowest_free_descriptor() {
  int fd = dup(0);
  close(fd);
  return static_cast<rlim_t>(fd);
}

TEST_F(RecoveryFiles, WriteFailuresKeepThePreviousRecordAndLeaveNoTemporary) {
  // Without this, a write past RLIMIT_FSIZE sends SIGXFSZ, which would end the test process.
  // Ignored, the write fails with an error instead.
  std::signal(SIGXFSZ, SIG_IGN);
  struct Case {
    std::string name;
    bool record_is_directory;
    std::function<Result<nlohmann::json, WalletError>()> write;
    std::string message;
  };
  const Case cases[] = {
      {"descriptors exhausted", false,
       [&] {
         ScopedLimit limit(RLIMIT_NOFILE, lowest_free_descriptor());
         return runner_->set(kKey, "new");
       },
       "Recovery storage unavailable."},
      {"file size limit", false,
       [&] {
         // A limit of 2 bytes is below the 3 bytes of "new".
         ScopedLimit limit(RLIMIT_FSIZE, 2);
         return runner_->set(kKey, "new");
       },
       "Recovery could not be saved."},
      {"record is a directory", true, [&] { return runner_->set(kKey, "new"); },
       "Recovery could not be committed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(recovery());
    fs::create_directories(recovery());
    if (c.record_is_directory) {
      // A child entry keeps the record path a non-empty directory.
      fs::create_directories(record() / "x");
    } else {
      write_file(record(), "old");
    }
    // Comparing the listing before and after shows no temporary file was left.
    const std::set<std::string> before = names_in(recovery());
    EXPECT_EQ(outcome(c.write()), c.message);
    EXPECT_EQ(names_in(recovery()), before);
    if (!c.record_is_directory) {
      EXPECT_EQ(read_file(record()), "old");
    }
  }
}

// A file where the data directory should be makes all three commands fail. A record that is a
// non-empty directory makes the remove fail. An empty data path fails like a missing directory.
TEST_F(RecoveryFiles, DirectoryAndRemovalFailures) {
  fs::create_directories(data_.parent_path());
  write_file(data_, "not a directory");
  EXPECT_EQ(outcome(runner_->get(kKey)), "Recovery directory unavailable.");
  EXPECT_EQ(outcome(runner_->set(kKey, "v")), "Recovery directory unavailable.");
  EXPECT_EQ(outcome(runner_->remove(kKey)), "Recovery directory unavailable.");
  fs::remove(data_);

  fs::create_directories(record() / "x");
  EXPECT_EQ(outcome(runner_->remove(kKey)), "Recovery could not be removed.");

  CommandRunner homeless{StorageLocation{"", "com.quillmarket.desktop"}};
  EXPECT_EQ(outcome(homeless.get(kKey)), "Recovery directory unavailable.");
}

// Regular files named ".tmp" plus six letters or digits are removed. Near-miss names, a directory
// and a symlink matching that pattern, and the live record are kept. The get uses another key, so
// the cleanup does not depend on the record being read.
TEST_F(RecoveryFiles, FirstUseRemovesOnlyWhatWritesCutShortLeft) {
  fs::create_directories(recovery());
  write_file(record(), "live");
  const std::set<std::string> leftovers = {".tmpAb3dE9", ".tmp000000", ".tmpzzzzzz"};
  // Not the writer's temporaries, or not files: kept.
  const std::set<std::string> others = {".tmpAb3dE", ".tmpAb3dE9x", ".tmpAb-dE9", ".tmpAb3dE9.json",
                                        "tmpAb3dE9", ".TMPAb3dE9",  "notes.txt"};
  for (const auto& name : leftovers) write_file(recovery() / name, "partial");
  for (const auto& name : others) write_file(recovery() / name, "other");
  fs::create_directory(recovery() / ".tmpDir123");
  fs::create_symlink(record(), recovery() / ".tmpLink12");

  ASSERT_TRUE(runner_->get(kUpperKey));

  std::set<std::string> kept = others;
  kept.insert({record().filename(), ".tmpDir123", ".tmpLink12"});
  EXPECT_EQ(names_in(recovery()), kept);
  EXPECT_EQ(read_file(record()), "live");
}

// The directory counts as clear when it is missing, or holds only temporaries and unrelated names.
// An entry named with the recovery prefix, even a directory, makes it not clear. So do a file in
// the directory's place and an empty data path.
TEST_F(RecoveryFiles, DirectoryIsClearUntilARecordIsNamedInIt) {
  EXPECT_TRUE(recovery_directory_is_clear(data_));
  fs::create_directories(recovery());
  write_file(recovery() / ".tmpAb12Cd", "half");
  write_file(recovery() / "notes.json", "{}");
  EXPECT_TRUE(recovery_directory_is_clear(data_));
  fs::create_directory(recovery() / "quillmarket.broadcast.anything");
  EXPECT_FALSE(recovery_directory_is_clear(data_));
  fs::remove_all(recovery());
  write_file(recovery(), "a file where the directory should be");
  EXPECT_FALSE(recovery_directory_is_clear(data_));
  EXPECT_FALSE(recovery_directory_is_clear(""));
}

}  // namespace
}  // namespace quill::storage
