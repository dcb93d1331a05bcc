/*
 * Converts WalletError to and from JSON. Serialization writes an object with code, then message.
 * Deserialization accepts an absent or null value as no error, an object with both fields, or a
 * two-element array in code, message order, and reports each mismatch as a text error. read_code
 * narrows to int32 by range-checking unsigned and signed integers separately, and read_message
 * accepts only strings.
 */
#include "broker/wallet_error.h"

#include <limits>

namespace quill {
namespace {

// Tail of the type error for values that are neither null, object nor array.
constexpr const char* kExpected = "expected struct WalletError";

Result<int32_t> read_code(const nlohmann::json& code) {
  if (code.is_number_integer()) {
    // Unsigned values are only compared against the int32 maximum; 4001 passes, while 3000000000
    // fails with "invalid value".
    if (code.is_number_unsigned()) {
      auto value = code.get<uint64_t>();
      if (value <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return static_cast<int32_t>(value);
      }
    } else {
      // Signed values are checked against both int32 bounds, so -5 passes.
      auto value = code.get<int64_t>();
      if (value >= std::numeric_limits<int32_t>::min() &&
          value <= std::numeric_limits<int32_t>::max()) {
        return static_cast<int32_t>(value);
      }
    }
    return fail("invalid value: integer `" + code.dump() + "`, expected i32");
  }
  // Floats, strings and other non-integers land here; 1.5 gives "invalid type: number `1.5`,
  // expected i32".
  return fail("invalid type: " + std::string(code.type_name()) + " `" + code.dump() +
              "`, expected i32");
}

Result<std::string> read_message(const nlohmann::json& message) {
  if (!message.is_string()) {
    return fail("invalid type: " + std::string(message.type_name()) + ", expected a string");
  }
  return message.get<std::string>();
}

Result<std::optional<WalletError>> from_parts(const nlohmann::json& code,
                                              const nlohmann::json& message) {
  auto read = read_code(code);
  // The code is read before the message, so when both are bad only the code's error is reported.
  if (!read) return fail(read.error());
  auto text = read_message(message);
  if (!text) return fail(text.error());
  return std::optional<WalletError>(WalletError{*read, std::move(*text)});
}

}  // namespace

WalletError invalid_params_error(std::string message) {
  return {kInvalidParamsCode, std::move(message)};
}

WalletError wallet_cancelled_error() { return {kUserRejectedCode, "Wallet request cancelled."}; }

nlohmann::ordered_json serialize_wallet_error(const WalletError& error) {
  nlohmann::ordered_json out;
  out["code"] = error.code;
  out["message"] = error.message;
  return out;
}

Result<std::optional<WalletError>> deserialize_wallet_error(const nlohmann::json* value) {
  // A null pointer and a JSON null both mean no error rather than a failure.
  if (value == nullptr || value->is_null()) return std::optional<WalletError>();
  if (value->is_object()) {
    auto code = value->find("code");
    // Only these two keys are looked up; any other members of the object are ignored.
    if (code == value->end()) return fail(std::string("missing field `code`"));
    auto message = value->find("message");
    if (message == value->end()) return fail(std::string("missing field `message`"));
    return from_parts(*code, *message);
  }
  if (value->is_array()) {
    // For example, [1] gives "invalid length 1, expected struct WalletError with 2 elements".
    if (value->size() != 2) {
      return fail("invalid length " + std::to_string(value->size()) +
                  ", expected struct WalletError with 2 elements");
    }
    return from_parts((*value)[0], (*value)[1]);
  }
  return fail("invalid type: " + std::string(value->type_name()) + ", " + kExpected);
}

}  // namespace quill
