#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace quill::net {

struct HttpsClientSettings {
  std::chrono::milliseconds connect_timeout;
  // From the start of the request to the end of the response body.
  std::chrono::milliseconds total_timeout;
};

struct HttpsRequest {
  std::string url;
  // Extra header lines, "Name: value".
  std::vector<std::string> headers;
  // The transfer is aborted once the body would grow past this, or refused at once when the
  // announced length is larger.
  std::optional<std::uint64_t> max_body_bytes;
  // Replaces the client's whole-request time-out for this request.
  std::optional<std::chrono::milliseconds> total_timeout;
  // Called after each received piece of the body with the running total and the announced length.
  std::function<void(std::uint64_t received, std::optional<std::uint64_t> content_length)> on_chunk;
};

struct HttpsResponse {
  long status = 0;
  std::string body;
  std::optional<std::uint64_t> content_length;
};

struct HttpsError {
  std::string description;
  bool body_too_large = false;
};

// A blocking HTTPS client (libcurl): https only, redirects never followed (a 3xx comes back as it
// is), certificates verified against the system's roots, or in a test build against the test
// stack's certificate only. Calls block: run them on the blocking pool or a worker thread.
class HttpsClient {
 public:
  static Result<HttpsClient, std::string> create(HttpsClientSettings settings);

  Result<HttpsResponse, HttpsError> get(const HttpsRequest& request) const;

 private:
  explicit HttpsClient(HttpsClientSettings settings) : settings_(settings) {}

  HttpsClientSettings settings_;
};

}  // namespace quill::net
