// Time per credential-store read and write through the Secret Service client. Run it on a
// private keyring bus:
//   tests/support/run_with_keyring.sh keyring build/test/bench/secret_service/secret_service_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/secret_service.h"

namespace {

using quill::platform::CredentialEntry;

// Median, lowest and highest time of `rounds` calls, in milliseconds.
void measure(const char* name, int rounds, const std::function<bool()>& call) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!call()) {
      std::fprintf(stderr, "%s failed\n", name);
      std::exit(1);
    }
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%-8s median %6.2f ms  min %6.2f ms  max %6.2f ms  (%d rounds)\n", name,
              times[times.size() / 2], times.front(), times.back(), rounds);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  auto entry = quill::platform::make_credential_entry("com.quillmarket.bench", "bench.key");
  if (!entry) return 1;
  const std::string value = "{\"kind\":\"mnemonic\",\"value\":\"bench\"}";
  measure("write", rounds, [&] { return quill::platform::write_credential(*entry, value).ok(); });
  measure("read", rounds, [&] {
    auto read = quill::platform::read_credential(*entry);
    return read && read->has_value() && **read == value;
  });
  return quill::platform::delete_credential(*entry).ok() ? 0 : 1;
}
