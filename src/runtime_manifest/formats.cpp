/*
 * Reads the trust record, the signed envelope and the manifest inside its payload from JSON text,
 * and writes an envelope back in compact form. Each reader parses strictly, splits the document
 * into a fixed list of named fields and reads them by position through a FieldReader, which goes
 * on after a failed read and reports only the first error once the record is built. Runtimes and
 * their code-hash maps are read the same way from raw field values, and only
 * runtimes[i].codeHashes may repeat a key.
 */
#include "runtime_manifest/formats.h"

#include <array>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/try.h"
#include "json/record_reader.h"
#include "json/scalar_readers.h"
#include "json/strict_parse.h"
#include "json/unexpected.h"

namespace quill::runtime_manifest {
namespace {

using nlohmann::json;
namespace strict = quill::json;

// The position of each name here is the index the readers below pass to FieldReader, so reordering
// a list means changing those indices too.
constexpr std::array<std::string_view, 3> kTrustFields = {"keyId", "publicKey", "url"};
constexpr std::array<std::string_view, 3> kEnvelopeFields = {"keyId", "payload", "signature"};
constexpr std::array<std::string_view, 7> kManifestFields = {
    "schema", "revision", "issuedAt", "expiresAt", "chainId", "sourceCommit", "runtimes"};
constexpr std::array<std::string_view, 8> kRuntimeFields = {
    "id", "policy", "market", "factory", "pot", "pool", "entropy", "codeHashes"};

// A path step is either an object key or an array position; it matches the given key or the given
// position, e.g. "runtimes" or 6, runtimes' place in kManifestFields.
bool step_is(const strict::JsonPathStep& step, std::string_view key, std::size_t index) {
  if (const auto* name = std::get_if<std::string>(&step)) return *name == key;
  return std::get<std::size_t>(step) == index;
}

// codeHashes is a map, so a repeated key there replaces the earlier one; it sits at
// runtimes[i].codeHashes, each level in object or array form.
bool is_code_hashes_object(std::span<const strict::JsonPathStep> path, std::string_view /*key*/) {
  // Decides by location alone, so both ["runtimes", 2, "codeHashes"] and [6, 2, 7] match, while a
  // map at any other depth does not.
  return path.size() == 3 && step_is(path[0], "runtimes", 6) &&
         std::holds_alternative<std::size_t>(path[1]) && step_is(path[2], "codeHashes", 7);
}

// Reads the fields of one record in turn, moving texts out of the parsed document; after the
// first failure the reads give empty values and the failure is kept for error().
class FieldReader {
 public:
  explicit FieldReader(std::vector<json*> values) : values_(std::move(values)) {}

  std::string text(std::size_t index) { return take(strict::take_string(*values_[index])); }
  std::uint64_t number(std::size_t index) { return take(strict::read_u64(*values_[index])); }
  json& raw(std::size_t index) const { return *values_[index]; }

  // Braced initializers evaluate left to right, so the error kept is that of the earliest failing
  // field; callers must test failed() before using the built record, whose fields may then be
  // empty.
  template <class T>
  T take(Result<T> read) {
    if (!read) {
      if (error_.empty()) error_ = std::move(read).error();
      return T{};
    }
    return std::move(read).value();
  }

  bool failed() const { return !error_.empty(); }
  std::string error() && { return std::move(error_); }

 private:
  std::vector<json*> values_;
  std::string error_;
};

// Accepts only an object whose every value is a string; the first non-string value ends the read
// with its error.
Result<std::map<std::string, std::string>> read_code_hashes(json& value) {
  if (!value.is_object()) {
    return fail(strict::invalid_type(value, "a map"));
  }
  std::map<std::string, std::string> hashes;
  for (const auto& [address, hash] : value.items()) {
    QUILL_TRY(text, strict::take_string(hash));
    hashes.emplace(address, std::move(text));
  }
  return hashes;
}

// Fields 0 to 6 are the seven texts in kRuntimeFields order; the code-hash map is still read when
// an earlier text failed, but only the first error is returned.
Result<Runtime> read_runtime(json& value) {
  QUILL_TRY(values, strict::read_mutable_record(value, "Runtime", kRuntimeFields));
  FieldReader fields(std::move(values));
  Runtime runtime{
      fields.text(0), fields.text(1), fields.text(2), fields.text(3),
      fields.text(4), fields.text(5), fields.text(6), fields.take(read_code_hashes(fields.raw(7)))};
  if (fields.failed()) return fail(std::move(fields).error());
  return runtime;
}

// The first runtime that fails ends the read with its error; an empty array gives an empty list.
Result<std::vector<Runtime>> read_runtimes(json& value) {
  if (!value.is_array()) {
    return fail(strict::invalid_type(value, "a sequence"));
  }
  std::vector<Runtime> runtimes;
  runtimes.reserve(value.size());
  for (json& element : value) {
    QUILL_TRY(runtime, read_runtime(element));
    runtimes.push_back(std::move(runtime));
  }
  return runtimes;
}

// Splits a parsed text into the fields of the named record.
Result<FieldReader> record_fields(Result<json>& parsed, std::string_view name,
                                  std::span<const std::string_view> fields) {
  // The returned reader holds pointers into *parsed, so the caller's parsed document must outlive
  // it; each public reader keeps it in a local that lives until the record is built.
  if (!parsed) return fail(parsed.error());
  QUILL_TRY(values, strict::read_mutable_record(*parsed, name, fields));
  return FieldReader(std::move(values));
}

}  // namespace

Result<Trust> read_trust(std::string_view text) {
  auto parsed = strict::parse_strict_json(text);
  QUILL_TRY(fields, record_fields(parsed, "Trust", kTrustFields));
  Trust trust{fields.text(0), fields.text(1), fields.text(2)};
  if (fields.failed()) return fail(std::move(fields).error());
  return trust;
}

Result<Envelope> read_envelope(std::string_view text) {
  auto parsed = strict::parse_strict_json(text);
  QUILL_TRY(fields, record_fields(parsed, "Envelope", kEnvelopeFields));
  Envelope envelope{fields.text(0), fields.text(1), fields.text(2)};
  if (fields.failed()) return fail(std::move(fields).error());
  return envelope;
}

Result<Manifest> read_manifest(std::string_view text) {
  auto parsed = strict::parse_strict_json(text, is_code_hashes_object);
  QUILL_TRY(fields, record_fields(parsed, "Manifest", kManifestFields));
  Manifest manifest{fields.text(0),
                    fields.number(1),
                    fields.number(2),
                    fields.number(3),
                    fields.number(4),
                    fields.text(5),
                    fields.take(read_runtimes(fields.raw(6)))};
  if (fields.failed()) return fail(std::move(fields).error());
  return manifest;
}

// ordered_json keeps insertion order and dump() without an indent writes no whitespace, so the
// same envelope always gives the same text.
std::string compact_envelope_text(const Envelope& envelope) {
  nlohmann::ordered_json object;
  object["keyId"] = envelope.keyId;
  object["payload"] = envelope.payload;
  object["signature"] = envelope.signature;
  return object.dump();
}

}  // namespace quill::runtime_manifest
