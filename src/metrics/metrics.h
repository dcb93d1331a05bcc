#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "command/calling_view.h"
#include "metrics/sample.h"

namespace quill::metrics {

// Samples that passed the source test since start-up. Wraps at 2^32; never reset.
struct Metrics {
  std::atomic<std::uint32_t> accepted{0};
};

inline constexpr const char* kInvalidMetric = "Invalid metric";

// The longest desktop_metrics call: a sample is seven short members.
inline constexpr std::size_t kLongestSampleCall = 4096;

// The body of desktop_metrics: counts a sample from the market page and keeps nothing of it.
// Refusals are "Invalid metric source" and "Invalid metric".
Result<void, std::string> desktop_metrics(const CallingView& caller, Metrics& metrics,
                                          const Sample& sample);

}  // namespace quill::metrics
