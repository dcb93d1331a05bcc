#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill::metrics {

enum class SampleKind { kReady, kFrames, kVisibility };

// One frame-time sample of the market page. Only read, never kept.
struct Sample {
  SampleKind kind = SampleKind::kReady;
  double elapsed = 0;
  std::uint32_t frames = 0;
  double median = 0;
  double p95 = 0;
  bool bridge = false;
  bool visible = false;
};

// Reads the `sample` argument: an object of the seven fields or an array of them in field order.
// A refusal carries the reader's reason for the command frame's argument error.
Result<Sample> read_sample(const nlohmann::json& value);

}  // namespace quill::metrics
