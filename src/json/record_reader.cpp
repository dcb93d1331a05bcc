/*
 * Reads a JSON record written as an object or as an array into pointers to its field values, in
 * field order. One template serves both const and mutable documents. read_fields picks the shape.
 * read_object checks for unknown keys first and then for missing ones, while read_array checks the
 * length and then takes the elements in order. The returned pointers point into the caller's
 * document and are valid only as long as it is.
 */
#include "json/record_reader.h"

#include <algorithm>
#include <string>

#include "json/unexpected.h"

namespace quill::json {
namespace {

// For key "x" and fields a, b this gives "unknown field `x`, expected one of `a`, `b`". With only
// field a it gives "expected `a`", and with no fields "there are no fields".
std::string unknown_field(const std::string& key, std::span<const std::string_view> fields) {
  std::string text = "unknown field `" + key + "`, ";
  if (fields.empty()) {
    return text + "there are no fields";
  }
  text += fields.size() == 1 ? "expected " : "expected one of ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    text += (i == 0 ? "`" : ", `") + std::string(fields[i]) + "`";
  }
  return text;
}

// Json is nlohmann::json or const nlohmann::json; the values point into `object`.
template <class Json>
Result<std::vector<Json*>> read_object(Json& object, std::span<const std::string_view> fields) {
  // Unknown keys are checked before missing fields, so an object with both faults reports the
  // first unknown key in its iteration order.
  for (const auto& [key, unused] : object.items()) {
    if (std::find(fields.begin(), fields.end(), key) == fields.end()) {
      return fail(unknown_field(key, fields));
    }
  }
  std::vector<Json*> values;
  values.reserve(fields.size());
  for (std::string_view field : fields) {
    auto found = object.find(std::string(field));
    if (found == object.end()) {
      return fail("missing field `" + std::string(field) + "`");
    }
    values.push_back(&*found);
  }
  return values;
}

template <class Json>
Result<std::vector<Json*>> read_array(Json& array, std::string_view record_name,
                                      std::size_t field_count) {
  // Too few elements names the record. For example, 6 elements for 7 fields gives "invalid length
  // 6, expected struct Name with 7 elements", and a one-field record uses "element".
  if (array.size() < field_count) {
    return fail("invalid length " + std::to_string(array.size()) + ", expected struct " +
                std::string(record_name) + " with " + std::to_string(field_count) +
                (field_count == 1 ? " element" : " elements"));
  }
  // Too many elements gets a shorter message that does not name the record.
  if (array.size() > field_count) {
    return fail("invalid length " + std::to_string(array.size()) +
                ", expected fewer elements in array");
  }
  std::vector<Json*> values;
  values.reserve(field_count);
  for (Json& element : array) {
    values.push_back(&element);
  }
  return values;
}

template <class Json>
Result<std::vector<Json*>> read_fields(Json& value, std::string_view record_name,
                                       std::span<const std::string_view> fields) {
  if (value.is_object()) {
    return read_object(value, fields);
  }
  if (value.is_array()) {
    return read_array(value, record_name, fields.size());
  }
  // Any other JSON type, such as a string, number, boolean or null, is an invalid type for a
  // record.
  return fail(invalid_type(value, "struct " + std::string(record_name)));
}

}  // namespace

Result<std::vector<const nlohmann::json*>> read_record(const nlohmann::json& value,
                                                       std::string_view record_name,
                                                       std::span<const std::string_view> fields) {
  return read_fields(value, record_name, fields);
}

Result<std::vector<nlohmann::json*>> read_mutable_record(nlohmann::json& value,
                                                         std::string_view record_name,
                                                         std::span<const std::string_view> fields) {
  return read_fields(value, record_name, fields);
}

}  // namespace quill::json
