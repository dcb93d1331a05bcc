#include "metrics/metrics.h"

#include <cmath>

#include "policy/caller_guards.h"

namespace quill::metrics {
namespace {

// Samples a run may report: one "ready", one "frames" and visibility changes over a few loads.
constexpr std::uint32_t kAcceptedLimit = 65;

}  // namespace

Result<void, std::string> desktop_metrics(const CallingView& caller, Metrics& metrics,
                                          const Sample& sample) {
  if (!policy::require_market_page(caller)) return fail(std::string("Invalid metric source"));
  const std::uint32_t before = metrics.accepted.fetch_add(1);
  if (before >= kAcceptedLimit) return fail(std::string(kInvalidMetric));
  if (!std::isfinite(sample.elapsed) || !std::isfinite(sample.median) ||
      !std::isfinite(sample.p95)) {
    return fail(std::string(kInvalidMetric));
  }
  return {};
}

}  // namespace quill::metrics
