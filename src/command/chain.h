#pragma once

#include <cstdint>
#include <string>

namespace quill {

// The one chain the wallet serves, Robinhood Chain.
inline constexpr std::uint64_t kChainId = 4663;

// As JSON-RPC's eth_chainId and net_version answer it.
inline std::string chain_id_quantity() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string digits;
  for (std::uint64_t rest = kChainId; rest != 0; rest /= 16)
    digits.insert(digits.begin(), kDigits[rest % 16]);
  return "0x" + digits;
}
inline std::string chain_id_decimal() { return std::to_string(kChainId); }

}  // namespace quill
