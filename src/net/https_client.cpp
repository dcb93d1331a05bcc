/*
 * Runs one blocking HTTPS GET per call through libcurl. create initialises curl's global state
 * once, checks that the library has TLS and can make a transfer handle, and keeps the settings.
 * get builds a fresh easy handle and header list for each call, configures them, performs the
 * transfer and copies out the status, body and announced length. Body bytes pass through
 * receive_body into a Transfer on get's stack, which enforces the size limit and reports progress.
 */
#include "net/https_client.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "deployment_config.h"

namespace quill::net {
namespace {

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// curl's global state, TLS back end included, is set up once per process; a second set-up keeps
// the first.
CURLcode initialise_curl_once() {
  // Because these are function-local statics under call_once, every later caller reads the first
  // init's result, a failure included.
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

// curl reaches this through CURLOPT_WRITEDATA, and it refers to the caller's request, so it must
// not outlive get.
struct Transfer {
  const HttpsRequest& request;
  CURL* easy;
  std::string body;
  bool body_too_large = false;
};

// curl gives -1 when no Content-Length was announced; that and a failed query both become nullopt.
std::optional<std::uint64_t> announced_length(CURL* easy) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
      length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

size_t receive_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  const auto limit = transfer.request.max_body_bytes;
  // The limit is checked before appending, so the body never exceeds it. With a limit of 100, 90
  // bytes held and a 20-byte piece, 110 > 100 aborts the transfer, and get then marks the error
  // body_too_large.
  if (limit && transfer.body.size() + bytes > *limit) {
    transfer.body_too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.body.append(data, bytes);
  if (transfer.request.on_chunk) {
    transfer.request.on_chunk(transfer.body.size(), announced_length(transfer.easy));
  }
  return bytes;
}

// Applies every option; the first one curl refuses is reported.
CURLcode configure(CURL* easy, const HttpsRequest& request, const HttpsClientSettings& settings,
                   curl_slist* headers, Transfer& transfer, char* error_buffer) {
  const auto total = request.total_timeout.value_or(settings.total_timeout);
  // Every setopt runs even after one has failed; the loop below returns only the first failure in
  // this order. value_or(0) passes 0 when there is no limit, which curl treats as no size limit.
  const CURLcode results[] = {
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer),
      curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()),
      curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https"),
      curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https"),
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L),
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L),
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(settings.connect_timeout.count())),
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count())),
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L),
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L),
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers),
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receive_body),
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer),
      curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                       static_cast<curl_off_t>(request.max_body_bytes.value_or(0))),
  };
  for (CURLcode result : results) {
    if (result != CURLE_OK) return result;
  }
  if constexpr (deployment::kTestBuild) {
    // A test build trusts the test stack's certificate and nothing else.
    curl_blob ca{const_cast<char*>(deployment::kTestCaPem.data()), deployment::kTestCaPem.size(),
                 CURL_BLOB_COPY};
    if (CURLcode result = curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &ca); result != CURLE_OK) {
      return result;
    }
    if (CURLcode result = curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr); result != CURLE_OK) {
      return result;
    }
  }
  return CURLE_OK;
}

std::string describe(CURLcode code, const char* error_buffer) {
  std::string text = curl_easy_strerror(code);
  // get zeroes the buffer, so an empty first byte means curl wrote no detail.
  if (error_buffer[0] != '\0') {
    text += ": ";
    text += error_buffer;
  }
  return text;
}

}  // namespace

Result<HttpsClient, std::string> HttpsClient::create(HttpsClientSettings settings) {
  if (CURLcode result = initialise_curl_once(); result != CURLE_OK) {
    return fail(std::string(curl_easy_strerror(result)));
  }
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
    return fail(std::string("libcurl was built without TLS support"));
  }
  // The probe handle is freed at once; it only proves that a transfer can be created.
  if (Easy probe(curl_easy_init(), curl_easy_cleanup); !probe) {
    return fail(std::string("libcurl could not create a transfer"));
  }
  return HttpsClient(settings);
}

Result<HttpsResponse, HttpsError> HttpsClient::get(const HttpsRequest& request) const {
  Easy easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) {
    return fail(HttpsError{"libcurl could not create a transfer"});
  }
  // The list is kept raw until complete, so a failed append can free the partial list before
  // returning.
  curl_slist* header_lines = nullptr;
  for (const std::string& line : request.headers) {
    curl_slist* extended = curl_slist_append(header_lines, line.c_str());
    if (extended == nullptr) {
      curl_slist_free_all(header_lines);
      return fail(HttpsError{"out of memory for request headers"});
    }
    header_lines = extended;
  }
  HeaderList headers(header_lines, curl_slist_free_all);

  // Must stay alive and in place until curl_easy_perform returns, because configure hands curl its
  // address.
  Transfer transfer{request, easy.get(), {}, false};
  char error_buffer[CURL_ERROR_SIZE] = {};
  if (CURLcode result =
          configure(easy.get(), request, settings_, headers.get(), transfer, error_buffer);
      result != CURLE_OK) {
    return fail(HttpsError{describe(result, error_buffer)});
  }

  const CURLcode result = curl_easy_perform(easy.get());
  if (result != CURLE_OK) {
    // There are two routes to too large: receive_body's own abort, or curl refusing up front when
    // the announced length exceeds CURLOPT_MAXFILESIZE_LARGE.
    const bool too_large = transfer.body_too_large || result == CURLE_FILESIZE_EXCEEDED;
    return fail(HttpsError{describe(result, error_buffer), too_large});
  }
  HttpsResponse response;
  // Any status, a 3xx or 5xx included, counts as success here; the caller judges it.
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(transfer.body);
  // Read after the transfer, so it is the length the server announced, or nullopt when none was
  // sent.
  response.content_length = announced_length(easy.get());
  return response;
}

}  // namespace quill::net
