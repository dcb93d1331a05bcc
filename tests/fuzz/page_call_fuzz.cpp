// Feeds arbitrary texts to read_page_call. A call it reads must be what nlohmann's own parser reads
// from the same text (the strict reader only refuses more, and keeps member order), and must write
// back to text that reads again to the same values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/strict_parse.h"
#include "shell/page_call.h"

namespace {

using nlohmann::ordered_json;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void require_round_trip(const ordered_json& value) {
  auto again = quill::json::parse_strict_json<ordered_json>(value.dump());
  require(again.ok() && *again == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto call = quill::shell::read_page_call(text);
  if (!call.ok()) return 0;
  require_round_trip(call->id);
  require_round_trip(call->args);

  auto lenient = ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  require(lenient.is_object());
  require(lenient["command"] == call->command);
  require(lenient.value("id", ordered_json()) == call->id);
  // Where a key repeats inside an argument, nlohmann keeps the later value; only that argument
  // is refused, so only arguments without a repeat are compared.
  if (!lenient.contains("args")) {
    require(call->args == ordered_json::object());
  } else if (call->unreadable_args.empty()) {
    require(lenient["args"] == call->args);
  }
  return 0;
}
