/*
 * Tests HttpsClient against a local HttpsTestServer that the whole suite shares, whose answer mode
 * is set before each request. The get helper creates a fresh client with kGenerous and sends a
 * request with an optional body limit and an optional total time-out. The cases cover a
 * 100,000-byte body with progress callbacks, and 204 and 301 returned as they are after exactly
 * one request. They also cover bodies over the limit, by declared length or chunked, and a
 * trickled body cut off by a one-second total time-out. The rest are a body of exactly the limit,
 * no limit at all, a non-https URL and a refused connection.
 */
#include <gtest/gtest.h>

#include "net/https_client.h"
#include "support/https_server.h"

namespace quill::net {
namespace {

using quill::testing::HttpsTestServer;

// 262,144 bytes. The long answers exceed it, and the exact-limit test sends precisely this many.
constexpr std::uint64_t kLimit = 262'144;
// Time-outs no loaded machine reaches: only the stalled answer is meant to run into one.
constexpr HttpsClientSettings kGenerous{std::chrono::seconds(60), std::chrono::seconds(120)};

class HttpsClientTest : public ::testing::Test {
 protected:
  // One server serves the whole suite and is deleted after its last test.
  static void SetUpTestSuite() { server_ = new HttpsTestServer(); }
  static void TearDownTestSuite() { delete server_; }

  Result<HttpsResponse, HttpsError> get(
      std::string url, std::optional<std::uint64_t> limit = {},
      std::optional<std::chrono::milliseconds> total_timeout = std::nullopt) {
    // EXPECT is used rather than ASSERT because a fatal gtest assertion can only appear in a
    // function returning void.
    auto client = HttpsClient::create(kGenerous);
    EXPECT_TRUE(client.ok());
    // Designated initializers must follow the declaration order of the request's fields.
    return client->get({.url = std::move(url),
                        .headers = {},
                        .max_body_bytes = limit,
                        .total_timeout = total_timeout,
                        .on_chunk = nullptr});
  }

  static HttpsTestServer* server_;
};

HttpsTestServer* HttpsClientTest::server_ = nullptr;

TEST_F(HttpsClientTest, ReturnsStatusBodyAndLengthAndReportsChunks) {
  const std::string body(100'000, 'x');
  server_->answer("200", body);
  auto client = HttpsClient::create(kGenerous);
  ASSERT_TRUE(client.ok());
  std::uint64_t last_received = 0;
  std::optional<std::uint64_t> announced;
  auto response = client->get({.url = server_->url("/file"),
                               .headers = {"X-Test: 1"},
                               .max_body_bytes = kLimit,
                               .total_timeout = std::nullopt,
                               .on_chunk = [&](std::uint64_t received, auto length) {
                                 EXPECT_GE(received, last_received);
                                 last_received = received;
                                 announced = length;
                               }});
  ASSERT_TRUE(response.ok()) << response.error().description;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, body);
  EXPECT_EQ(response->content_length, body.size());
  EXPECT_EQ(last_received, body.size());
  EXPECT_EQ(announced, body.size());
}

struct StatusCase {
  std::string mode;
  long status;
};

class HttpsClientStatusTest : public HttpsClientTest,
                              public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HttpsClientStatusTest, ReturnsTheAnswerUnchangedWithoutFollowing) {
  server_->answer(GetParam().mode);
  // The request count before and after shows that the 301 was not followed: exactly one request
  // reaches the server.
  const std::size_t before = server_->request_count();
  auto response = get(server_->url("/start"), kLimit);
  ASSERT_TRUE(response.ok()) << response.error().description;
  EXPECT_EQ(response->status, GetParam().status);
  EXPECT_EQ(server_->request_count(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpsClientStatusTest,
                         ::testing::Values(StatusCase{"204", 204}, StatusCase{"301", 301}),
                         [](const auto& info) { return "status_" + info.param.mode; });

struct FailureCase {
  std::string mode;
  std::optional<std::uint64_t> limit;
  // body_too_large separates a limit overrun from other failures, such as the time-out in the
  // "slow" case.
  bool body_too_large;
  std::optional<std::chrono::milliseconds> total_timeout;
};

class HttpsClientFailureTest : public HttpsClientTest,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HttpsClientFailureTest, Fails) {
  server_->answer(GetParam().mode, "x");
  auto response = get(server_->url("/file"), GetParam().limit, GetParam().total_timeout);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().body_too_large, GetParam().body_too_large)
      << response.error().description;
}

INSTANTIATE_TEST_SUITE_P(Failures, HttpsClientFailureTest,
                         ::testing::Values(FailureCase{"long-length", kLimit, true, std::nullopt},
                                           FailureCase{"long-chunked", kLimit, true, std::nullopt},
                                           // Trickles its body for 20 s.
                                           FailureCase{"slow", kLimit, false,
                                                       std::chrono::seconds(1)}),
                         [](const auto& info) {
                           std::string name = info.param.mode;
                           // gtest parameter names allow only letters, digits and underscores, so
                           // dashes in the mode are replaced.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST_F(HttpsClientTest, ABodyOfExactlyTheLimitIsRead) {
  // The limit is inclusive: a body of exactly kLimit bytes is read in full.
  server_->answer("200", std::string(kLimit, 'x'));
  auto response = get(server_->url("/file"), kLimit);
  ASSERT_TRUE(response.ok()) << response.error().description;
  EXPECT_EQ(response->body.size(), kLimit);
}

TEST_F(HttpsClientTest, WithoutALimitReadsALongBody) {
  server_->answer("long-chunked");
  auto response = get(server_->url("/file"));
  ASSERT_TRUE(response.ok()) << response.error().description;
  EXPECT_GT(response->body.size(), kLimit);
}

TEST_F(HttpsClientTest, RefusesOtherSchemesBeforeSending) {
  server_->answer("200", "x");
  const std::size_t before = server_->request_count();
  std::string url = server_->url("/file");
  // Replacing the first five characters turns "https" into "http". The unchanged request count
  // shows the client refused before connecting.
  url.replace(0, 5, "http");
  EXPECT_FALSE(get(url).ok());
  EXPECT_EQ(server_->request_count(), before);
}

TEST_F(HttpsClientTest, ReportsARefusedConnection) {
  // Only a non-empty description is required, not any particular wording.
  auto response = get(quill::testing::refused_url());
  ASSERT_FALSE(response.ok());
  EXPECT_FALSE(response.error().description.empty());
}

}  // namespace
}  // namespace quill::net
