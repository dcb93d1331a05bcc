// The install helper, the part of an update that runs as root, run as the program runs it: with a
// package file, the offered version and the feed's signature. Packages are made by dpkg-deb and
// signed by minisign with the test stack's update key; each installs into a scratch dpkg root.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/package_tools.h"

namespace {

namespace fs = std::filesystem;
using namespace quill::updates::testing;

const MinisignKey kStackKey{fs::path(QUILL_TEST_STACK_DIR) / "update.key",
                            fs::path(QUILL_TEST_STACK_DIR) / "update.pub"};

class InstallHelper : public ::testing::Test {
 protected:
  void SetUp() override { scratch = fresh_directory("install-helper"); }

  // A package holding /usr/share/quill-helper-test/content with the given text.
  fs::path build(const std::string& name, const std::string& version,
                 const std::string& preinst = "") {
    const auto tree = scratch / name;
    fs::create_directories(tree / "DEBIAN");
    fs::create_directories(tree / "usr/share/quill-helper-test");
    write_file(tree / "DEBIAN/control",
               "Package: quill-helper-test\nVersion: " + version +
                   "\nArchitecture: all\nMaintainer: Test <t@example.invalid>\n"
                   "Description: install helper test package\n");
    write_file(tree / "usr/share/quill-helper-test/content", name + "\n");
    if (!preinst.empty()) {
      write_file(tree / "DEBIAN/preinst", "#!/bin/sh\nset -e\n" + preinst);
      fs::permissions(tree / "DEBIAN/preinst", static_cast<fs::perms>(0755));
    }
    const auto package = scratch / (name + ".deb");
    EXPECT_EQ(run("dpkg-deb --root-owner-group --build '" + tree.string() + "' '" +
                  package.string() + "'"),
              0);
    return package;
  }

  static std::string signature(const fs::path& package, const MinisignKey& key = kStackKey) {
    return base64_of_file(key.sign(package));
  }

  // The helper's exit status; it installs into the dpkg root `root_name` under the scratch
  // directory, is stopped if it hangs and fails if it takes more than 256 MiB of memory.
  int helper(const fs::path& package, const std::string& version, const std::string& signature,
             const std::string& root_name = "root") {
    const int status =
        run("ulimit -v 262144 && QUILL_TEST_DPKG_ROOT='" + (scratch / root_name).string() +
            "' timeout 60 '" QUILL_INSTALL_HELPER_BINARY "' '" + package.string() + "' '" +
            version + "' '" + signature + "'");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // What the package installed into that root, if anything.
  std::optional<std::string> installed(const std::string& root_name = "root") const {
    const auto file = scratch / root_name / "usr/share/quill-helper-test/content";
    if (!fs::exists(file)) return std::nullopt;
    return read_file(file);
  }

  fs::path scratch;
};

TEST_F(InstallHelper, InstallsOnlyASignedPackageOfTheOfferedVersionNewerThanThisBuild) {
  const auto other_key = MinisignKey::generate(scratch, "other");
  struct Case {
    const char* what;
    const char* package_version;
    const char* offered;
    bool other_signer;
  };
  const Case refused[] = {
      {"signed with another key", "0.2.0", "0.2.0", true},
      {"an older package under a newer offer", "0.1.1", "0.2.0", false},
      {"the running version under a newer offer", "0.1.2", "0.2.0", false},
      {"the running version offered", "0.1.2", "0.1.2", false},
      {"an older version offered", "0.1.1", "0.1.1", false},
  };
  for (const auto& test : refused) {
    SCOPED_TRACE(test.what);
    const std::string name =
        std::string("v") + test.package_version + (test.other_signer ? "o" : "");
    const auto package = build(name, test.package_version);
    EXPECT_EQ(helper(package, test.offered,
                     signature(package, test.other_signer ? other_key : kStackKey), name + "-root"),
              1);
    EXPECT_FALSE(installed(name + "-root"));
  }

  const auto package = build("good", "0.2.0");
  EXPECT_EQ(helper(package, "0.2.0", signature(package)), 0);
  EXPECT_EQ(installed(), "good\n");
}

TEST_F(InstallHelper, RefusesWhatIsNotAPackageFileOfASoundSize) {
  const auto good = build("good", "0.2.0");
  const auto good_signature = signature(good);
  const auto fifo = scratch / "fifo.deb";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Sparse: one byte more than the helper reads.
  const auto huge = scratch / "huge.deb";
  ASSERT_EQ(run("truncate -s 1073741825 '" + huge.string() + "'"), 0);
  for (const auto& path : {fifo, huge, scratch, scratch / "missing.deb"}) {
    EXPECT_EQ(helper(path, "0.2.0", good_signature), 1) << path;
    EXPECT_FALSE(installed());
  }
}

// Once the helper has its copy, changing the file it was given changes nothing: dpkg reads the
// copy, in a fresh directory of the helper's own with mode 0700, removed afterwards.
TEST_F(InstallHelper, InstallsItsOwnCopyWhateverHappensToTheGivenFile) {
  const auto given = scratch / "given.deb";
  const auto evil = build("evil", "0.2.0");
  const auto record = scratch / "record";
  // Runs as dpkg's child while it installs: notes the archive dpkg reads and its directory, then
  // puts another package in the given file's place.
  const auto good = build("good", "0.2.0",
                          "archive=$(tr '\\0' '\\n' < /proc/$PPID/cmdline | tail -n 1)\n"
                          "printf '%s\\n' \"$archive\" > '" +
                              record.string() +
                              "'\n"
                              "stat -c '%a %u' \"$(dirname \"$archive\")\" >> '" +
                              record.string() +
                              "'\n"
                              "cp '" +
                              evil.string() + "' '" + given.string() + "'\n");
  fs::copy_file(good, given);

  EXPECT_EQ(helper(given, "0.2.0", signature(good)), 0);
  EXPECT_EQ(installed(), "good\n");
  EXPECT_EQ(read_file(given), read_file(evil));
  const auto lines = read_file(record);
  const auto archive = fs::path(lines.substr(0, lines.find('\n')));
  EXPECT_NE(archive, given);
  EXPECT_EQ(lines.substr(lines.find('\n') + 1), "700 " + std::to_string(geteuid()) + "\n");
  EXPECT_FALSE(fs::exists(archive.parent_path()));
}

}  // namespace
