#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "command/calling_view.h"
#include "runtime_manifest/loader.h"
#include "runtime_manifest/wallet_contracts.h"
#include "support/https_server.h"
#include "support/manifest_signing.h"

namespace quill::runtime_manifest {
namespace {

using nlohmann::ordered_json;
using quill::testing::HttpsTestServer;
using quill::testing::read_file;
using quill::testing::TemporaryDirectory;
using quill::testing::write_file;
using testing::TestSigner;

constexpr std::uint64_t kNow = 1'750'000'000;
constexpr const char* kManifestPath = "/quillchain/market/runtime-manifest/v1.json";

const FixedCallingView kWalletPage("wallet", "quill://localhost/wallet.html");

// Clocks that only move when the test says so.
struct TestClock {
  std::atomic<std::int64_t> monotonic_seconds{1000};
  std::atomic<std::int64_t> unix_seconds{static_cast<std::int64_t>(kNow)};

  ManifestClock clock() {
    return {[this]() -> std::optional<std::uint64_t> {
              const std::int64_t now = unix_seconds;
              if (now < 0) return std::nullopt;
              return static_cast<std::uint64_t>(now);
            },
            [this] {
              return std::chrono::steady_clock::time_point(
                  std::chrono::seconds(monotonic_seconds.load()));
            }};
  }
  void advance(std::int64_t seconds) { monotonic_seconds += seconds; }
};

class LoaderTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { server_ = new HttpsTestServer(); }
  static void TearDownTestSuite() { delete server_; }

  void SetUp() override { server_->answer("204"); }

  RuntimeManifests& state(std::string url = server_->url(kManifestPath)) {
    if (!state_) {
      auto client = create_manifest_client();
      EXPECT_TRUE(client.ok());
      state_ = std::make_unique<RuntimeManifests>(
          std::move(*client), signer_.trust_text(std::move(url)), clock_.clock());
    }
    return *state_;
  }

  Result<ContractsRecord, WalletError> load(const CallingView& caller = kWalletPage) {
    return run(load_runtime_manifest(caller, state(), runtime_, data_.path()));
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    std::promise<T> done;
    auto result = done.get_future();
    runtime_.spawn([](asio::awaitable<T> task, std::promise<T>& done) -> asio::awaitable<void> {
      done.set_value(co_await std::move(task));
    }(std::move(task), done));
    return result.get();
  }

  std::string envelope(
      std::uint64_t revision, const std::function<void(ordered_json&)>& change = [](auto&) {}) {
    ordered_json manifest = testing::make_manifest(kNow, revision);
    change(manifest);
    return signer_.envelope(manifest.dump());
  }

  // The envelope as the loader writes it to the cache file.
  std::string cached_form(std::string_view text) {
    auto envelope = read_envelope(text);
    EXPECT_TRUE(envelope.ok());
    return compact_envelope_text(*envelope);
  }

  std::uint64_t revision_answered() {
    auto contracts = load();
    EXPECT_TRUE(contracts.ok());
    return contracts.ok() ? contracts->revision : 0;
  }

  std::filesystem::path cache_file() const { return data_.path() / "runtime-manifest.json"; }

  static HttpsTestServer* server_;
  TestSigner signer_;
  TestClock clock_;
  TemporaryDirectory data_;
  platform::Runtime runtime_{2, 2};
  std::unique_ptr<RuntimeManifests> state_;
};

HttpsTestServer* LoaderTest::server_ = nullptr;

TEST_F(LoaderTest, WithoutCacheOrNetworkFailsAndRetriesOnlyAfterAMinute) {
  const std::size_t before = server_->request_count();
  auto first = load();
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), manifest_error());
  EXPECT_EQ(server_->request_count(), before + 1);

  clock_.advance(59);
  EXPECT_FALSE(load().ok());
  EXPECT_EQ(server_->request_count(), before + 1);

  clock_.advance(1);
  server_->answer("200", envelope(7));
  EXPECT_EQ(revision_answered(), 7u);
  EXPECT_EQ(server_->request_count(), before + 2);
  EXPECT_EQ(read_file(cache_file()), cached_form(envelope(7)));
}

TEST_F(LoaderTest, UnreachableServerWithoutCacheGivesTheManifestError) {
  state(quill::testing::refused_url());
  auto contracts = load();
  ASSERT_FALSE(contracts.ok());
  EXPECT_EQ(contracts.error(), manifest_error());
}

TEST_F(LoaderTest, CachedManifestIsAnsweredWhileTheNetworkIsDownUntilItExpires) {
  write_file(cache_file(), envelope(7, [](auto& m) { m["expiresAt"] = kNow + 1000; }));
  state(quill::testing::refused_url());
  EXPECT_EQ(revision_answered(), 7u);
  clock_.advance(61);
  clock_.unix_seconds = kNow + 999;
  EXPECT_EQ(revision_answered(), 7u);
  clock_.unix_seconds = kNow + 1000;
  EXPECT_FALSE(load().ok());
}

// After revision 7 was adopted, the server's next answer is not.
struct NotAdoptedCase {
  std::string name;
  std::string mode;
  std::function<std::string(LoaderTest&)> body;
};

class NotAdoptedTest : public LoaderTest, public ::testing::WithParamInterface<NotAdoptedCase> {};

TEST_P(NotAdoptedTest, KeepsTheEarlierManifestAndFile) {
  server_->answer("200", envelope(7));
  ASSERT_EQ(revision_answered(), 7u);
  const std::string file_before = read_file(cache_file());

  clock_.advance(60);
  const std::size_t before = server_->request_count();
  server_->answer(GetParam().mode, GetParam().body(*this));
  auto contracts = load();
  ASSERT_TRUE(contracts.ok());
  EXPECT_EQ(contracts->revision, 7u);
  EXPECT_EQ(server_->request_count(), before + 1);
  EXPECT_EQ(read_file(cache_file()), file_before);
  EXPECT_EQ(server_->requests().find("/moved"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NotAdoptedTest,
    ::testing::Values(
        NotAdoptedCase{"lower_revision", "200", [](auto& t) { return t.envelope(6); }},
        NotAdoptedCase{"same_revision_other_payload", "200",
                       [](auto& t) {
                         return t.envelope(
                             7, [](auto& m) { m["sourceCommit"] = std::string(40, 'b'); });
                       }},
        NotAdoptedCase{"redirect", "301", [](auto&) { return std::string(); }},
        NotAdoptedCase{"no_content", "204", [](auto&) { return std::string(); }},
        NotAdoptedCase{"announced_too_long", "long-length", [](auto&) { return std::string(); }},
        NotAdoptedCase{"chunked_too_long", "long-chunked", [](auto&) { return std::string(); }},
        NotAdoptedCase{"slower_than_the_time_out", "slow", [](auto& t) { return t.envelope(8); }},
        NotAdoptedCase{"expired", "200",
                       [](auto& t) {
                         return t.envelope(8, [](auto& m) {
                           m["issuedAt"] = kNow - 1000;
                           m["expiresAt"] = kNow;
                         });
                       }},
        NotAdoptedCase{
            "issued_301_seconds_ahead", "200",
            [](auto& t) { return t.envelope(8, [](auto& m) { m["issuedAt"] = kNow + 301; }); }},
        NotAdoptedCase{
            "signed_by_another_key", "200",
            [](auto&) { return TestSigner().envelope(testing::make_manifest(kNow, 8).dump()); }},
        NotAdoptedCase{"not_json", "200", [](auto&) { return std::string("<html>"); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(LoaderTest, SamePayloadRefreshesMemoryWithoutWritingTheFile) {
  server_->answer("200", envelope(7));
  ASSERT_EQ(revision_answered(), 7u);
  std::filesystem::remove(cache_file());

  clock_.advance(60);
  const std::size_t before = server_->request_count();
  EXPECT_EQ(revision_answered(), 7u);
  EXPECT_EQ(server_->request_count(), before + 1);
  EXPECT_FALSE(std::filesystem::exists(cache_file()));
}

TEST_F(LoaderTest, HigherRevisionRewritesTheFileInCompactForm) {
  server_->answer("200", envelope(7));
  ASSERT_EQ(revision_answered(), 7u);

  // Served as the array form with surrounding white space; cached as the compact object.
  const std::string payload = testing::make_manifest(kNow, 8).dump(2);
  const std::string served =
      "\n" +
      ordered_json::array({"quill-market-runtime-1", payload, signer_.sign(payload)}).dump(1) +
      "\n";
  server_->answer("200", served);
  clock_.advance(60);
  EXPECT_EQ(revision_answered(), 8u);
  EXPECT_EQ(read_file(cache_file()),
            compact_envelope_text({"quill-market-runtime-1", payload, signer_.sign(payload)}));
  EXPECT_EQ(std::filesystem::status(cache_file()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(LoaderTest, AdoptsAnEnvelopeOfExactlyTheSizeLimit) {
  std::string served = envelope(7);
  served.append(MAX_MANIFEST_BYTES - served.size(), ' ');
  server_->answer("200", served);
  EXPECT_EQ(revision_answered(), 7u);
  EXPECT_EQ(read_file(cache_file()), cached_form(served));
}

TEST_F(LoaderTest, CreatesAMissingDataDirectory) {
  const auto nested = data_.path() / "a" / "b";
  server_->answer("200", envelope(7));
  auto contracts = run(load_runtime_manifest(kWalletPage, state(), runtime_, nested));
  ASSERT_TRUE(contracts.ok());
  EXPECT_TRUE(std::filesystem::exists(nested / "runtime-manifest.json"));
}

struct BadCacheCase {
  std::string name;
  std::function<std::string(LoaderTest&)> contents;
};

class BadCacheTest : public LoaderTest, public ::testing::WithParamInterface<BadCacheCase> {};

TEST_P(BadCacheTest, FailsEveryLoadWithoutARequestUntilRemoved) {
  write_file(cache_file(), GetParam().contents(*this));
  server_->answer("200", envelope(7));
  const std::size_t before = server_->request_count();
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto contracts = load();
    ASSERT_FALSE(contracts.ok());
    EXPECT_EQ(contracts.error(), manifest_error());
    clock_.advance(61);
  }
  EXPECT_EQ(server_->request_count(), before);

  std::filesystem::remove(cache_file());
  EXPECT_EQ(revision_answered(), 7u);
  EXPECT_EQ(server_->request_count(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, BadCacheTest,
    ::testing::Values(BadCacheCase{"corrupted", [](auto&) { return std::string("{\"keyId\":"); }},
                      BadCacheCase{"too_long",
                                   [](auto& t) {
                                     std::string text = t.envelope(7);
                                     return text +
                                            std::string(MAX_MANIFEST_BYTES + 1 - text.size(), ' ');
                                   }},
                      BadCacheCase{"issued_ahead_of_a_clock_set_back",
                                   [](auto& t) {
                                     return t.envelope(7,
                                                       [](auto& m) { m["issuedAt"] = kNow + 301; });
                                   }}),
    [](const auto& info) { return info.param.name; });

TEST_F(LoaderTest, ExpiredCacheIsKeptButAnswersOnlyOnceANewerArrives) {
  write_file(cache_file(), envelope(7, [](auto& m) {
               m["issuedAt"] = kNow - 1000;
               m["expiresAt"] = kNow - 1;
             }));
  server_->answer("204");
  EXPECT_FALSE(load().ok());
  clock_.advance(60);
  server_->answer("200", envelope(8));
  EXPECT_EQ(revision_answered(), 8u);
}

TEST_F(LoaderTest, TwoLoadsAtOnceMakeOneRequest) {
  server_->answer("delayed", envelope(7));
  const std::size_t before = server_->request_count();
  RuntimeManifests& manifests = state();
  std::promise<Result<ContractsRecord, WalletError>> first;
  std::promise<Result<ContractsRecord, WalletError>> second;
  for (auto* slot : {&first, &second}) {
    runtime_.spawn([](auto* slot, RuntimeManifests& manifests, platform::Runtime& runtime,
                      std::filesystem::path dir) -> asio::awaitable<void> {
      slot->set_value(co_await load_runtime_manifest(kWalletPage, manifests, runtime, dir));
    }(slot, manifests, runtime_, data_.path()));
  }
  auto a = first.get_future().get();
  auto b = second.get_future().get();
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(a->revision, 7u);
  EXPECT_EQ(b->revision, 7u);
  EXPECT_EQ(server_->request_count(), before + 1);
}

// Root writes through permission bits, so the directory is also made immutable where the file
// system allows it.
class ReadOnlyDirectory {
 public:
  explicit ReadOnlyDirectory(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::permissions(
        dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (access(dir_.c_str(), W_OK) == 0) set_immutable(true);
  }
  ~ReadOnlyDirectory() {
    if (immutable_) set_immutable(false);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  }
  bool effective() const {
    const auto probe = dir_ / "probe";
    const int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0) return true;
    close(fd);
    unlink(probe.c_str());
    return false;
  }

 private:
  void set_immutable(bool on) {
    const int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      immutable_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && on;
    }
    close(fd);
  }

  std::filesystem::path dir_;
  bool immutable_ = false;
};

TEST_F(LoaderTest, ReadOnlyDataDirectoryKeepsTheOldManifest) {
  write_file(cache_file(), envelope(7));
  const std::string file_before = read_file(cache_file());
  ReadOnlyDirectory read_only(data_.path());
  if (!read_only.effective()) GTEST_SKIP() << "the directory cannot be made read-only here";

  server_->answer("200", envelope(8));
  const std::size_t before = server_->request_count();
  EXPECT_EQ(revision_answered(), 7u);
  EXPECT_EQ(server_->request_count(), before + 1);
  EXPECT_EQ(read_file(cache_file()), file_before);
}

TEST_F(LoaderTest, OtherCallersGetTheGuardErrorWithoutARequest) {
  server_->answer("200", envelope(7));
  const std::size_t before = server_->request_count();
  const FixedCallingView market("market", "https://127.0.0.11/market");
  auto contracts = load(market);
  ASSERT_FALSE(contracts.ok());
  EXPECT_EQ(contracts.error(), invalid_params_error("Only the local wallet may use this command."));
  EXPECT_EQ(server_->request_count(), before);
}

TEST_F(LoaderTest, MissingDataDirectoryOrClockGivesTheManifestError) {
  server_->answer("200", envelope(7));
  auto no_dir = run(load_runtime_manifest(kWalletPage, state(), runtime_, {}));
  ASSERT_FALSE(no_dir.ok());
  EXPECT_EQ(no_dir.error(), manifest_error());

  clock_.unix_seconds = -1;
  auto no_clock = load();
  ASSERT_FALSE(no_clock.ok());
  EXPECT_EQ(no_clock.error(), manifest_error());
}

TEST_F(LoaderTest, WalletContractsAnswersTheSupportedRuntimesCompactly) {
  server_->answer("200", envelope(7, [](auto& m) {
                    m["runtimes"] = ordered_json::array(
                        {testing::make_runtime(0, "v5"), testing::make_runtime(1)});
                  }));
  auto reply = run(wallet_contracts(kWalletPage, state(), runtime_, data_.path()));
  ASSERT_TRUE(reply.ok());
  const ordered_json expected_runtime = testing::make_runtime(1);
  const std::string text = reply->dump();
  EXPECT_TRUE(text.starts_with("{\"revision\":7,\"expiresAt\":" + std::to_string(kNow + 86'400) +
                               ",\"runtimes\":[{\"id\":\"runtime-1\",\"policy\":\"v6-packs-v1\","
                               "\"market\":\"" +
                               expected_runtime["market"].get<std::string>() + "\""))
      << text;
  EXPECT_EQ((*reply)["runtimes"].size(), 1u);
  EXPECT_EQ(ordered_json::parse(text)["runtimes"][0]["codeHashes"].size(), 5u);

  auto refused = run(
      wallet_contracts(FixedCallingView("wallet", std::nullopt), state(), runtime_, data_.path()));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), wallet_cancelled_error());
}

}  // namespace
}  // namespace quill::runtime_manifest
