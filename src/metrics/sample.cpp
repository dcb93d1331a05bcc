/*
 * Turns the JSON `sample` argument into a Sample. read_record matches the value against the seven
 * names in kFields, and each slot is then read with a scalar reader in that same order. The kind
 * alone goes through read_kind, which accepts a bare name or a one-key object with a null value
 * and maps the name through kKinds.
 */
#include "metrics/sample.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/try.h"
#include "json/record_reader.h"
#include "json/scalar_readers.h"
#include "json/unexpected.h"

namespace quill::metrics {
namespace {

// This order is the one read_record is given and the index order read_sample uses (f[0] is kind,
// f[6] is visible), so moving a name means moving its index below.
constexpr std::array<std::string_view, 7> kFields = {"kind", "elapsed", "frames", "median",
                                                     "p95",  "bridge",  "visible"};

constexpr std::array<std::pair<std::string_view, SampleKind>, 3> kKinds = {{
    {"ready", SampleKind::kReady},
    {"frames", SampleKind::kFrames},
    {"visibility", SampleKind::kVisibility},
}};

// Names are compared exactly, so case matters: "Ready" gets the unknown-variant message.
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
  // size() is 1 here, so begin() is the only entry. The name is checked before the value:
  // {"frames": null} gives kFrames, {"frames": 0} fails as not a unit variant, and {"x": null}
  // fails as an unknown variant.
  const auto entry = value.begin();
  Result<SampleKind> kind = kind_named(entry.key());
  if (!kind) return kind;
  if (!entry.value().is_null()) return fail(json::invalid_type(entry.value(), "unit variant"));
  return kind;
}

}  // namespace

Result<Sample> read_sample(const nlohmann::json& value) {
  QUILL_TRY(fields, json::read_record(value, "Sample", kFields));
  const std::vector<const nlohmann::json*>& f = fields;

  // These dereference f[0] to f[6] without a check, so they rely on read_record giving seven
  // non-null pointers when it succeeds.
  QUILL_TRY(kind, read_kind(*f[0]));
  QUILL_TRY(elapsed, json::read_f64(*f[1]));
  QUILL_TRY(frames, json::read_u32(*f[2]));
  QUILL_TRY(median, json::read_f64(*f[3]));
  QUILL_TRY(p95, json::read_f64(*f[4]));
  QUILL_TRY(bridge, json::read_bool(*f[5]));
  QUILL_TRY(visible, json::read_bool(*f[6]));
  return Sample{kind, elapsed, frames, median, p95, bridge, visible};
}

}  // namespace quill::metrics
