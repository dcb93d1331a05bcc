#include "json/strict_parse.h"

#include <optional>
#include <utility>
#include <vector>

namespace quill::json {
namespace {

using nlohmann::json;

// Builds the document like nlohmann's own DOM parser, but checks every key against the object
// it goes into.
class StrictDomBuilder {
 public:
  explicit StrictDomBuilder(const RepeatedKeyPolicy& keys_may_repeat)
      : keys_may_repeat_(keys_may_repeat) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(json::number_integer_t value) { return add(value); }
  bool number_unsigned(json::number_unsigned_t value) { return add(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return add(value); }
  bool string(json::string_t& value) { return add(std::move(value)); }
  bool binary(json::binary_t&) { return fail_with("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(json::object()); }
  bool key(json::string_t& key) {
    json& object = *open_.back();
    if (object.contains(key) && !may_repeat_keys()) {
      return fail_with("duplicate field `" + key + "`");
    }
    key_ = std::move(key);
    return true;
  }
  bool end_object() { return close(); }

  bool start_array(std::size_t) { return open(json::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    std::string text = error.what();
    // Drop nlohmann's "[json.exception.parse_error.101] " tag.
    if (auto end = text.find("] ");
        text.starts_with("[json.exception.") && end != std::string::npos) {
      text.erase(0, end + 2);
    }
    return fail_with(std::move(text));
  }

  Result<json> finish(bool parsed) && {
    if (!parsed) {
      return fail(error_.empty() ? std::string("invalid JSON") : std::move(error_));
    }
    return std::move(root_);
  }

 private:
  bool may_repeat_keys() const {
    return keys_may_repeat_ && keys_may_repeat_(std::span<const JsonPathStep>(path_));
  }

  // Places a finished value in its parent and returns where it now lives.
  json* place(json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    json& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }

  JsonPathStep next_step() const {
    const json& parent = *open_.back();
    if (parent.is_array()) {
      return parent.size();
    }
    return key_;
  }

  bool add(json value) {
    place(std::move(value));
    return true;
  }

  bool open(json container) {
    if (!open_.empty()) {
      path_.push_back(next_step());
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    if (!open_.empty()) {
      path_.pop_back();
    }
    return true;
  }

  bool fail_with(std::string error) {
    if (error_.empty()) {
      error_ = std::move(error);
    }
    return false;
  }

  const RepeatedKeyPolicy& keys_may_repeat_;
  json root_;
  std::vector<json*> open_;
  std::vector<JsonPathStep> path_;
  std::string key_;
  std::string error_;
};

}  // namespace

Result<nlohmann::json> parse_strict_json(std::string_view text,
                                         const RepeatedKeyPolicy& keys_may_repeat) {
  StrictDomBuilder builder(keys_may_repeat);
  const bool parsed = json::sax_parse(text.begin(), text.end(), &builder,
                                      nlohmann::detail::input_format_t::json, /*strict=*/true,
                                      /*ignore_comments=*/false);
  return std::move(builder).finish(parsed);
}

}  // namespace quill::json
