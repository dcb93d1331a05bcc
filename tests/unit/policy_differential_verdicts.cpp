// Reads one URL per line and prints 1 when the shell's market URL policy allows it, else 0.
// The page-side differential test compares these verdicts with the bridge's own route test.
#include <iostream>
#include <string>

#include "policy/market_url.h"
#include "url/parsed_url.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto url = quill::parse_url(line);
    std::cout << (url && quill::policy::is_allowed_market_url(*url) ? '1' : '0') << '\n';
  }
  return 0;
}
