#include "metrics/sample.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record_reader.h"
#include "json/scalar_readers.h"
#include "json/unexpected.h"

namespace quill::metrics {
namespace {

constexpr std::array<std::string_view, 7> kFields = {"kind", "elapsed", "frames", "median",
                                                     "p95",  "bridge",  "visible"};

constexpr std::array<std::pair<std::string_view, SampleKind>, 3> kKinds = {{
    {"ready", SampleKind::kReady},
    {"frames", SampleKind::kFrames},
    {"visibility", SampleKind::kVisibility},
}};

Result<SampleKind> kind_named(const std::string& name) {
  for (const auto& [word, kind] : kKinds) {
    if (name == word) return kind;
  }
  return fail("unknown variant `" + name + "`, expected one of `ready`, `frames`, `visibility`");
}

// A kind is its name, or an object whose one key is the name and whose value is null.
Result<SampleKind> read_kind(const nlohmann::json& value) {
  if (value.is_string()) return kind_named(value.get<std::string>());
  if (!value.is_object()) return fail(json::invalid_type(value, "string or map"));
  if (value.size() != 1) {
    return fail("invalid value: " + json::describe_unexpected(value) +
                ", expected map with a single key");
  }
  const auto entry = value.begin();
  Result<SampleKind> kind = kind_named(entry.key());
  if (!kind) return kind;
  if (!entry.value().is_null()) return fail(json::invalid_type(entry.value(), "unit variant"));
  return kind;
}

}  // namespace

Result<Sample> read_sample(const nlohmann::json& value) {
  auto fields = json::read_record(value, "Sample", kFields);
  if (!fields) return fail(std::move(fields).error());
  const std::vector<const nlohmann::json*>& f = *fields;

  auto kind = read_kind(*f[0]);
  if (!kind) return fail(std::move(kind).error());
  auto elapsed = json::read_f64(*f[1]);
  if (!elapsed) return fail(std::move(elapsed).error());
  auto frames = json::read_u32(*f[2]);
  if (!frames) return fail(std::move(frames).error());
  auto median = json::read_f64(*f[3]);
  if (!median) return fail(std::move(median).error());
  auto p95 = json::read_f64(*f[4]);
  if (!p95) return fail(std::move(p95).error());
  auto bridge = json::read_bool(*f[5]);
  if (!bridge) return fail(std::move(bridge).error());
  auto visible = json::read_bool(*f[6]);
  if (!visible) return fail(std::move(visible).error());
  return Sample{*kind, *elapsed, *frames, *median, *p95, *bridge, *visible};
}

}  // namespace quill::metrics
