// The update flow against a real HTTPS server on the CDN test host, with packages built by
// dpkg-deb, signed by minisign with the test stack's key and installed by the install helper into
// a scratch dpkg root. Runs in a network namespace of its own (tests/support/run_isolated.sh).

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "command/calling_view.h"
#include "deployment_config.h"
#include "support/https_server.h"
#include "support/package_tools.h"
#include "support/update_fakes.h"
#include "updates/update_checks.h"
#include "updates/update_install.h"

namespace quill::updates {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Must be newer than "0.1.2", the running version in service(), or a check finds no update.
constexpr const char* kVersion = "0.2.0";
const FixedCallingView kBanner("updater", "quill://localhost/updater.html");

std::string cdn_url(const std::string& path) {
  return "https://" + std::string(deployment::kCdnHost) + path;
}

std::string package_path(const std::string& version = kVersion) {
  return "/quillchain/desktop/" + version + "/quill-test.deb";
}

class UpdateFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = fresh_directory("updates-flow");
    www = scratch / "www";
    fs::create_directories(www / "quillchain/desktop/stable");
    fs::create_directories(www / ("quillchain/desktop/" + std::string(kVersion)));
    build_package();
    publish_feed(kVersion);
    // The helper's install command (the stack's install-package.sh) installs here.
    setenv("QUILL_TEST_DPKG_ROOT", (scratch / "root").c_str(), 1);
    shell.inner = PhysicalSize{1440, 900};
    shell.views["market"] = {};
    shell.data_dir = scratch / "data";
    // Started last, after every file it serves exists under www, and stopped when the fixture is
    // destroyed.
    server.emplace(www, std::string(deployment::kCdnHost), 443);
  }

  void build_package() {
    const auto tree = scratch / "tree";
    fs::create_directories(tree / "DEBIAN");
    fs::create_directories(tree / "usr/share/quill-test");
    write_file(tree / "DEBIAN/control", std::string("Package: quill-test\nVersion: ") + kVersion +
                                            "\nArchitecture: all\nMaintainer: Test <t@example>\n"
                                            "Description: update flow test package\n");
    write_file(tree / "usr/share/quill-test/hello.txt", "hello\n");
    // For 0.2.0 this is www/quillchain/desktop/0.2.0/quill-test.deb.
    const auto built = www / package_path().substr(1);
    ASSERT_EQ(
        run("dpkg-deb --root-owner-group --build '" + tree.string() + "' '" + built.string() + "'"),
        0);
    // The signature covers the exact bytes built here, so appending one byte later makes
    // verification fail.
    signature = base64_of_file(key.sign(built));
  }

  // Each call rewrites the single stable feed. For another version the URL points into that
  // version's folder, whether or not a package is there.
  void publish_feed(const std::string& version) {
    const nlohmann::json feed = {
        {"version", version},
        {"platforms",
         {{"linux-x86_64-deb",
           {{"url", cdn_url(package_path(version))}, {"signature", signature}}}}}};
    write_file(www / "quillchain/desktop/stable/latest.json", feed.dump());
  }

  // The running version is fixed at "0.1.2". Passing another helper, such as "false", makes the
  // install step fail while the download and verification still succeed.
  updater::UpdaterService service(std::string install_helper = QUILL_INSTALL_HELPER_BINARY) const {
    return updater::UpdaterService(updater::UpdaterSettings{
        cdn_url("/quillchain/desktop/stable/latest.json"),
        std::string(deployment::kUpdatePublicKey), "0.1.2", std::move(install_helper)});
  }

  // True only once the package's file has landed in the scratch dpkg root.
  bool installed() const { return fs::exists(scratch / "root/usr/share/quill-test/hello.txt"); }

  // co_spawn wants a default-constructible result, which a Result is not.
  template <class T>
  T run_task(asio::awaitable<T> task) {
    auto wrapped = [](asio::awaitable<T> inner) -> asio::awaitable<std::optional<T>> {
      co_return co_await std::move(inner);
    };
    return *asio::co_spawn(runtime.executor(), wrapped(std::move(task)), asio::use_future).get();
  }
  // A void task needs no wrapping, and get() still rethrows anything the task threw.
  void run_task(asio::awaitable<void> task) {
    asio::co_spawn(runtime.executor(), std::move(task), asio::use_future).get();
  }

  void find_update(const updater::UpdaterService& updater) {
    run_task(check_for_update_once(updates, shell, updater, runtime));
  }

  // A refused request records a failed expectation and gives null. Tests that expect a refusal
  // call update_install directly instead.
  nlohmann::ordered_json install(const updater::UpdaterService& updater,
                                 InstallTimings timings = {}) {
    auto answer =
        run_task(update_install(kBanner, updates, shell, broker, updater, runtime, timings));
    EXPECT_TRUE(answer.ok());
    return answer.ok() ? answer.value() : nlohmann::ordered_json();
  }

  UpdateStatus status() {
    return updates.with_state([](const UpdateState& state) { return state.status; });
  }
  bool installing() {
    return updates.with_state([](const UpdateState& state) { return state.installing; });
  }

  // Declaration order matters: updates is constructed before shell, which is built from it.
  fs::path scratch, www;
  const MinisignKey key{fs::path(QUILL_TEST_STACK_DIR) / "update.key",
                        fs::path(QUILL_TEST_STACK_DIR) / "update.pub"};
  std::string signature;
  std::optional<quill::testing::HttpsTestServer> server;
  platform::Runtime runtime{2, 2};
  Updates updates;
  FakeShell shell{updates};
  FakeBroker broker;
  // Records each status string sent; a test sees pushes only after placing it in the state.
  std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
};

// The checker reports an update only for a newer version, and a missing feed is an error rather
// than "no update".
TEST_F(UpdateFlow, TheFeedIsReadOverHttps) {
  const auto updater = service();
  auto checker = updater.checker(kCheckRequestTimeout);
  ASSERT_TRUE(checker.ok());
  auto found = checker->check();
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->version, kVersion);
  EXPECT_EQ((*found)->download_url, cdn_url(package_path()));

  publish_feed("0.1.2");
  found = checker->check();
  ASSERT_TRUE(found.ok());
  EXPECT_FALSE(*found);

  fs::remove(www / "quillchain/desktop/stable/latest.json");
  EXPECT_FALSE(checker->check().ok());
}

TEST_F(UpdateFlow, ACheckStoresTheUpdateAndCreatesTheBannerOnce) {
  const auto updater = service();
  // Attached before the check, so the "available" push is recorded.
  updates.with_state([&](UpdateState& state) { state.channel = channel; });
  find_update(updater);
  EXPECT_EQ(status(), (UpdateStatus{kVersion, "available", std::nullopt, ""}));
  EXPECT_EQ(channel->sent().size(), 1u);
  // Made just below the window, then laid out with the update wanted.
  EXPECT_EQ(shell.banners_created, 1);
  EXPECT_EQ(shell.views["updater"].bounds, (PhysicalBounds{0, 900, 1440, 76}));
  EXPECT_EQ(shell.layouts, std::vector<bool>{true});

  // The same version again after a dismissal: nothing is stored or pushed, the banner stays hidden.
  updates.with_state([](UpdateState& state) { state.dismissed = true; });
  find_update(updater);
  EXPECT_EQ(channel->sent().size(), 1u);
  EXPECT_EQ(shell.banners_created, 1);
  EXPECT_EQ(shell.layouts, (std::vector<bool>{true, false}));

  // After a failed installation the same version leaves the error in place.
  set_update_status(updates, kPhaseError, std::nullopt, "x");
  find_update(updater);
  EXPECT_EQ(status().phase, "error");

  // A newer version is announced again and undoes the dismissal.
  publish_feed("0.3.0");
  find_update(updater);
  EXPECT_EQ(status(), (UpdateStatus{"0.3.0", "available", std::nullopt, ""}));
  EXPECT_EQ(channel->sent().size(), 3u);
  EXPECT_EQ(shell.banners_created, 1);
  EXPECT_EQ(shell.layouts.back(), true);
}

// The feed names version 0.2.0 but points into the 0.3.0 folder, with the address at the top level
// instead of under platforms. The status stays default and no banner is made.
TEST_F(UpdateFlow, AnAddressOffTheVersionFolderIsIgnored) {
  const nlohmann::json feed = {{"version", kVersion},
                               {"url", cdn_url("/quillchain/desktop/0.3.0/quill-test.deb")},
                               {"signature", signature}};
  write_file(www / "quillchain/desktop/stable/latest.json", feed.dump());
  find_update(service());
  EXPECT_EQ(status(), UpdateStatus{});
  EXPECT_EQ(shell.banners_created, 0);
  EXPECT_TRUE(shell.layouts.empty());
}

TEST_F(UpdateFlow, InstallsAVerifiedPackageAndRestarts) {
  const auto updater = service();
  find_update(updater);
  // Attached after the check, so the first recorded push is the start of downloading.
  updates.with_state([&](UpdateState& state) { state.channel = channel; });

  EXPECT_TRUE(install(updater).is_null());
  EXPECT_TRUE(installed());
  EXPECT_EQ(shell.restarts, 1);
  EXPECT_TRUE(broker.restarting);
  // installing stays set after the restart is requested, so no second install can begin.
  EXPECT_TRUE(installing());

  const auto pushes = channel->parsed();
  ASSERT_GE(pushes.size(), 4u);
  EXPECT_EQ(channel->sent().front(),
            R"({"version":"0.2.0","phase":"downloading","progress":null,"message":""})");
  // The last three pushes are the 100% download, the wait for the wallet, and the install.
  EXPECT_EQ(pushes[pushes.size() - 3]["progress"], 100);
  EXPECT_EQ(pushes[pushes.size() - 2]["phase"], "waiting");
  EXPECT_EQ(pushes[pushes.size() - 2]["message"], "Finish your wallet request to restart.");
  EXPECT_EQ(pushes.back()["phase"], "installing");
}

TEST_F(UpdateFlow, ABadSignatureInstallsNothingAndCanBeRetried) {
  const auto updater = service();
  find_update(updater);
  // The package on the CDN is no longer the one that was signed.
  write_file(www / package_path().substr(1), read_file(www / package_path().substr(1)) + "x");

  // Appending a byte breaks the signature made in build_package.
  EXPECT_TRUE(install(updater).is_null());
  EXPECT_FALSE(installed());
  EXPECT_EQ(status(),
            (UpdateStatus{kVersion, "error", std::nullopt,
                          "Download could not be verified. Check your connection and retry."}));
  EXPECT_FALSE(installing());
  EXPECT_FALSE(broker.restarting);
  // No wallet poll happened, so verification runs before any waiting. pending_update is kept, so a
  // retry can use it.
  EXPECT_EQ(broker.idle_tests, 0);
  EXPECT_EQ(shell.restarts, 0);
  EXPECT_TRUE(
      updates.with_state([](const UpdateState& state) { return bool(state.pending_update); }));
}

TEST_F(UpdateFlow, WaitsForTheWalletThenInstalls) {
  const auto updater = service();
  find_update(updater);
  // Idle after three polls, long before a limit that no loaded machine reaches.
  broker.busy_tests = 3;
  EXPECT_TRUE(
      install(updater, {std::chrono::milliseconds(20), std::chrono::seconds(60)}).is_null());
  // Three busy answers and then one idle answer make four polls.
  EXPECT_EQ(broker.idle_tests, 4);
  EXPECT_TRUE(installed());
  EXPECT_EQ(shell.restarts, 1);
}

TEST_F(UpdateFlow, GivesUpAtTheLimitWhileTheWalletStaysBusy) {
  const auto updater = service();
  find_update(updater);
  const InstallTimings short_wait{std::chrono::milliseconds(20), std::chrono::milliseconds(200)};

  broker.busy = true;
  // A slow machine can only make the attempt longer: it never ends before the limit.
  const auto started = std::chrono::steady_clock::now();
  install(updater, short_wait);
  // The 200 ms limit is the only lower bound the test relies on; machine speed can only lengthen
  // the attempt.
  EXPECT_GE(std::chrono::steady_clock::now() - started, short_wait.idle_limit);
  EXPECT_EQ(status().message, "Finish or recover your wallet transaction, then retry the update.");

  broker.busy = false;
  fs::create_directories(scratch / "data/recovery");
  // Even with an idle wallet, a file in data/recovery blocks the install with the same message.
  write_file(scratch / "data/recovery/quillmarket.broadcast.4663.0xab.json", "{}");
  install(updater, short_wait);
  EXPECT_EQ(status().message, "Finish or recover your wallet transaction, then retry the update.");
  EXPECT_FALSE(installed());
  EXPECT_FALSE(installing());
  EXPECT_FALSE(broker.restarting);
}

TEST_F(UpdateFlow, AFailedInstallClearsTheFlags) {
  // The helper runs the `false` command, which exits with failure, so the install step fails after
  // a good download.
  const auto updater = service("false");
  find_update(updater);
  install(updater);
  EXPECT_EQ(status().message, "Could not install. Check app permissions and retry.");
  EXPECT_FALSE(broker.restarting);
  EXPECT_FALSE(installing());
  EXPECT_EQ(shell.restarts, 0);

  // With no data directory the recovery folder cannot be read, and that failure has its own
  // message.
  shell.data_dir.reset();
  install(updater);
  EXPECT_EQ(status().message, "Transaction recovery could not be checked.");
}

TEST_F(UpdateFlow, RefusesWithoutAnUpdateOrDuringAnInstallation) {
  const auto updater = service();
  auto answer = run_task(update_install(kBanner, updates, shell, broker, updater, runtime));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), (WalletError{-32602, "No update is available."}));

  find_update(updater);
  updates.with_state([](UpdateState& state) { state.installing = true; });
  answer = run_task(update_install(kBanner, updates, shell, broker, updater, runtime));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), (WalletError{-32602, "An update is already in progress."}));

  // This request comes while installing is still true, yet it gets the cancellation error, so the
  // caller is checked before the in-progress flag.
  answer = run_task(update_install(FixedCallingView("wallet", std::nullopt), updates, shell, broker,
                                   updater, runtime));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), wallet_cancelled_error());
}

}  // namespace
}  // namespace quill::updates
