/*
 * Tests desktop_metrics, which takes one Sample from a calling view and returns either success or
 * an error string, and keeps a run counter in Metrics::accepted. Only the market label on the
 * https market host at the accepted path passes the source check. A refused source leaves the
 * counter alone, while an accepted source is counted even when its sample is then refused.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "deployment_config.h"
#include "metrics/metrics.h"

namespace quill::metrics {
namespace {

const std::string kMarket = "https://" + std::string(deployment::kMarketHost);
const FixedCallingView kMarketPage("market", kMarket + "/market2/inventory");

Sample good_sample() { return Sample{SampleKind::kFrames, 10000, 600, 16.6, 17.9, true, true}; }

// Folds a result into one string so that success compares as "null" alongside the error texts.
std::string error_of(const Result<void, std::string>& result) {
  return result ? "null" : result.error();
}

TEST(DesktopMetrics, AcceptsSixtyFiveSamplesPerRun) {
  Metrics metrics;
  // Samples 1 to 65 pass, and the 66th and 67th are refused but still counted, so accepted ends at
  // 67.
  for (int i = 1; i <= 65; ++i) {
    ASSERT_EQ(error_of(desktop_metrics(kMarketPage, metrics, good_sample())), "null") << i;
  }
  EXPECT_EQ(error_of(desktop_metrics(kMarketPage, metrics, good_sample())), "Invalid metric");
  EXPECT_EQ(error_of(desktop_metrics(kMarketPage, metrics, good_sample())), "Invalid metric");
  EXPECT_EQ(metrics.accepted.load(), 67u);
}

TEST(DesktopMetrics, RefusesOtherSourcesWithoutCounting) {
  Metrics metrics;
  // The refused sources are another path on the market host, an unreadable URL, the wallet label
  // on a market URL, and plain http.
  for (const FixedCallingView& view :
       {FixedCallingView("market", kMarket + "/market/settings"),
        FixedCallingView("market", std::nullopt), FixedCallingView("wallet", kMarket + "/market"),
        FixedCallingView("market", "http://" + std::string(deployment::kMarketHost) + "/market")}) {
    EXPECT_EQ(error_of(desktop_metrics(view, metrics, good_sample())), "Invalid metric source")
        << view.current_url().value_or("(unreadable)");
  }
  EXPECT_EQ(metrics.accepted.load(), 0u);
}

TEST(DesktopMetrics, RefusesNonFiniteFiguresAfterCountingThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Metrics metrics;
  for (Sample sample : {Sample{SampleKind::kFrames, inf, 1, 1, 1, true, true},
                        Sample{SampleKind::kFrames, 1, 1, nan, 1, true, true},
                        Sample{SampleKind::kFrames, 1, 1, 1, -inf, true, true}}) {
    EXPECT_EQ(error_of(desktop_metrics(kMarketPage, metrics, sample)), "Invalid metric");
  }
  EXPECT_EQ(metrics.accepted.load(), 3u);
}

TEST(DesktopMetrics, CounterWrapsAround) {
  Metrics metrics;
  // Starting at the u32 maximum, the next sample is refused and the counter wraps. The sample
  // after that is within the limit again and is accepted.
  metrics.accepted = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(error_of(desktop_metrics(kMarketPage, metrics, good_sample())), "Invalid metric");
  EXPECT_EQ(error_of(desktop_metrics(kMarketPage, metrics, good_sample())), "null");
}

}  // namespace
}  // namespace quill::metrics
