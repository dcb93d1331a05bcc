/*
 * Builds the shell's own WalletError values and writes them as {"code", "message"} JSON. It also
 * reads an optional failure argument back, given either as an object or as a two-element array;
 * both shapes meet in from_parts.
 */
#include "command/wallet_error.h"

#include "base/try.h"
#include "json/scalar_readers.h"
#include "json/unexpected.h"

namespace quill {
namespace {

// Both shapes end here: code must fit an i32 and message must be a string. The first reader that
// fails supplies the error text.
Result<std::optional<WalletError>> from_parts(const nlohmann::json& code,
                                              const nlohmann::json& message) {
  QUILL_TRY(read, json::read_i32(code));
  QUILL_TRY(text, json::read_string(message));
  return std::optional<WalletError>(WalletError{read, std::move(text)});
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
  // A missing pointer and a JSON null both give an empty optional, which is a success, not an
  // error.
  if (value == nullptr || value->is_null()) return std::optional<WalletError>();
  if (value->is_object()) {
    auto code = value->find("code");
    // Only code and message are looked up, so any other keys in the object are ignored.
    if (code == value->end()) return fail(std::string("missing field `code`"));
    auto message = value->find("message");
    if (message == value->end()) return fail(std::string("missing field `message`"));
    return from_parts(*code, *message);
  }
  if (value->is_array()) {
    // The array form is positional, [code, message]. For example, [4001] fails with "invalid
    // length 1, expected struct WalletError with 2 elements".
    if (value->size() != 2) {
      return fail("invalid length " + std::to_string(value->size()) +
                  ", expected struct WalletError with 2 elements");
    }
    return from_parts((*value)[0], (*value)[1]);
  }
  return fail(json::invalid_type(*value, "struct WalletError"));
}

}  // namespace quill
