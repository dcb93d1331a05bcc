/*
 * Tests verify_runtime_manifest and check_manifest_validity against signed envelopes built from a
 * default manifest. Each VerifyCase builds its envelope text only when the test body runs, and
 * VerifyTest verifies it with the shared signer's trust at the case's clock, expecting either
 * success or exactly manifest_error(). Three suites cover the envelope's shape and signature, the
 * manifest's fields and bounds, and the per-runtime contracts and code hashes. Separate tests
 * check that the verified payload string round-trips through compact_envelope_text, that the
 * validity window is applied by check_manifest_validity, and that only the supported policy
 * survives its filtering.
 */
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "runtime_manifest/verification.h"
#include "support/manifest_signing.h"

namespace quill::runtime_manifest {
namespace {

using nlohmann::ordered_json;
using testing::TestSigner;

// Fixed clock for every case; the default manifest expires at kNow + 86,400, as checked below, and
// the time cases set issuedAt and expiresAt as offsets from it.
constexpr std::uint64_t kNow = 1'750'000'000;

// One signer for the whole run, so every envelope and every trust() come from the same key pair;
// other_key builds a separate TestSigner and expects its signature to be refused.
const TestSigner& signer() {
  static const TestSigner instance;
  return instance;
}

// An envelope around the default manifest after `change`.
std::string signed_manifest(const std::function<void(ordered_json&)>& change) {
  ordered_json manifest = testing::make_manifest(kNow);
  change(manifest);
  return signer().envelope(manifest.dump());
}

// Returns a reference so callers can edit the first runtime in place.
ordered_json& first_runtime(ordered_json& manifest) { return manifest["runtimes"][0]; }

// Replaces only the first occurrence; from must occur, because find then returns npos and
// std::string::replace throws std::out_of_range for a start past the end.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// name labels the gtest instance, text builds the input lazily, accepted is the expected ok(), and
// now is the clock passed to the verifier.
struct VerifyCase {
  std::string name;
  std::function<std::string()> text;
  bool accepted;
  std::uint64_t now = kNow;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class VerifyTest : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyTest, AcceptsOrRefuses) {
  const auto& param = GetParam();
  // The case's own clock is passed so cases near the top of the 64-bit range can move now as well
  // as the manifest times.
  auto verified = verify_runtime_manifest(param.text(), signer().trust(), param.now);
  EXPECT_EQ(verified.ok(), param.accepted);
  // Every refusal, whatever check failed, is expected to carry the same manifest_error(), not a
  // cause-specific message.
  if (!verified.ok()) {
    EXPECT_EQ(verified.error(), manifest_error());
  }
}

// No-op change for signed_manifest, leaving the default manifest.
auto unchanged = [](ordered_json&) {};

// Dumps a plain JSON array of strings, the positional envelope form whose elements are keyId,
// payload and signature in that order.
std::string array_envelope(std::initializer_list<std::string> values) {
  return ordered_json(values).dump();
}

// Pads the signed envelope with trailing spaces to exactly size bytes; trailing white space is
// accepted, so only the total length decides these cases. size must not be below the unpadded
// length, or the subtraction wraps.
std::string padded_to(std::size_t size) {
  std::string text = signed_manifest(unchanged);
  text.append(size - text.size(), ' ');
  return text;
}

// codeHashes maps each contract address to its hash, so the hash is found by first reading the
// address stored under the named contract field.
std::string code_hash_of(const ordered_json& runtime, const char* contract) {
  return runtime["codeHashes"][runtime[contract].get<std::string>()];
}

// Envelope cases: JSON shape, key id, signature encoding and total size. Most edit the text after
// signing, so the payload and its signature stay valid and only the envelope form changes.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, VerifyTest,
    ::testing::Values(
        VerifyCase{"object", [] { return signed_manifest(unchanged); }, true},
        VerifyCase{
            "array_of_three",
            [] {
              // A three-element array in keyId, payload, signature order is accepted just like the
              // object form.
              const std::string payload = testing::make_manifest(kNow).dump();
              return array_envelope({"quill-market-runtime-1", payload, signer().sign(payload)});
            },
            true},
        VerifyCase{"array_of_two",
                   [] {
                     // Without its signature element the array is refused.
                     const std::string payload = testing::make_manifest(kNow).dump();
                     return array_envelope({"quill-market-runtime-1", payload});
                   },
                   false},
        VerifyCase{"array_of_four",
                   [] {
                     // A fourth element, even an empty string, is refused: the array form needs
                     // exactly three.
                     const std::string payload = testing::make_manifest(kNow).dump();
                     return array_envelope(
                         {"quill-market-runtime-1", payload, signer().sign(payload), ""});
                   },
                   false},
        VerifyCase{"extra_key",
                   [] { return replaced(signed_manifest(unchanged), "{", R"({"comment":"x",)"); },
                   false},
        VerifyCase{"repeated_key",
                   [] {
                     // Prepending a second keyId gives the envelope a duplicate key; at this level
                     // duplicates are refused rather than one value winning.
                     return replaced(signed_manifest(unchanged), "{",
                                     R"({"keyId":"quill-market-runtime-1",)");
                   },
                   false},
        VerifyCase{"surrounding_white_space",
                   [] { return " \r\n\t" + signed_manifest(unchanged) + " \r\n\t"; }, true},
        VerifyCase{"trailing_text", [] { return signed_manifest(unchanged) + " x"; }, false},
        VerifyCase{"key_id_in_other_case",
                   [] {
                     // Key ids are compared case-sensitively, so changing one letter's case is
                     // enough to refuse.
                     return replaced(signed_manifest(unchanged), "quill-market-runtime-1",
                                     "Quill-market-runtime-1");
                   },
                   false},
        VerifyCase{"signature_without_padding",
                   [] { return replaced(signed_manifest(unchanged), "==\"", "\""); }, false},
        VerifyCase{"signature_with_line_break",
                   [] {
                     std::string text = signed_manifest(unchanged);
                     // The matched prefix "signature":" is 13 characters, so +20 lands 7
                     // characters into the base64 value, where an escaped \n is inserted.
                     return text.insert(text.rfind("\"signature\":\"") + 20, "\\n");
                   },
                   false},
        VerifyCase{"signature_with_trailing_bits",
                   [] {
                     // The last character before "==" carries four unused bits.
                     std::string text = signed_manifest(unchanged);
                     const std::size_t at = text.rfind("==\"") - 1;
                     const char* alphabet =
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
                     // A canonical encoding leaves those unused bits zero, so ORing the alphabet
                     // index with 1 changes the character (A becomes B, index 0 to 1) while the
                     // decoded bytes stay the same; the verifier must refuse the non-canonical
                     // text.
                     text[at] = alphabet[(std::string_view(alphabet).find(text[at]) | 1)];
                     return text;
                   },
                   false},
        VerifyCase{"signed_over_escaped_text",
                   [] {
                     const std::string payload = R"({"schema":"quillmarket.runtime-manifest.v1"})";
                     const std::string escaped = ordered_json(payload).dump();
                     // inner is the JSON-escaped payload without its outer quotes, so the
                     // signature covers the backslash-escaped text rather than the payload's own
                     // bytes and must not verify.
                     const std::string inner = escaped.substr(1, escaped.size() - 2);
                     return compact_envelope_text(
                         {"quill-market-runtime-1", payload, signer().sign(inner)});
                   },
                   false},
        VerifyCase{"other_key",
                   [] {
                     // A freshly built TestSigner signs here, so the signature does not check out
                     // against signer().trust().
                     const std::string payload = testing::make_manifest(kNow).dump();
                     return compact_envelope_text(
                         {"quill-market-runtime-1", payload, TestSigner().sign(payload)});
                   },
                   false},
        VerifyCase{"exactly_the_size_limit", [] { return padded_to(MAX_MANIFEST_BYTES); }, true},
        VerifyCase{"one_byte_over_the_limit", [] { return padded_to(MAX_MANIFEST_BYTES + 1); },
                   false},
        VerifyCase{"not_json", [] { return std::string("nonsense"); }, false}),
    [](const auto& info) { return info.param.name; });

// Manifest cases: each change is made before signing, so any refusal comes from the manifest's own
// checks and not from the signature.
INSTANTIATE_TEST_SUITE_P(
    Manifests, VerifyTest,
    ::testing::Values(
        VerifyCase{"escaped_payload",
                   [] {
                     // White space and \u escapes inside the payload string are unescaped
                     // before the signature is checked and the manifest read.
                     std::string payload = testing::make_manifest(kNow).dump(2);
                     payload = replaced(payload, "\"runtime-0\"", "\"\\u0072untime-0\"");
                     return signer().envelope(payload);
                   },
                   true},
        VerifyCase{"manifest_as_array",
                   [] {
                     // Rebuilds the manifest as a positional array of its values in key order;
                     // index 6 is the runtimes list, and its first runtime becomes an array in id,
                     // policy, market, factory, pot, pool, entropy, codeHashes order. The verifier
                     // accepts this form too.
                     ordered_json manifest = testing::make_manifest(kNow);
                     ordered_json array = ordered_json::array();
                     for (auto& [key, value] : manifest.items()) array.push_back(value);
                     array[6][0] = ordered_json::array(
                         {"runtime-0", "v6-packs-v1", array[6][0]["market"], array[6][0]["factory"],
                          array[6][0]["pot"], array[6][0]["pool"], array[6][0]["entropy"],
                          array[6][0]["codeHashes"]});
                     return signer().envelope(array.dump());
                   },
                   true},
        VerifyCase{"manifest_extra_key",
                   [] { return signed_manifest([](auto& m) { m["comment"] = "x"; }); }, false},
        VerifyCase{"manifest_repeated_key",
                   [] {
                     // chainId already exists in the manifest, so prepending it creates a
                     // duplicate key, which is refused.
                     const std::string payload =
                         replaced(testing::make_manifest(kNow).dump(), "{", R"({"chainId":4663,)");
                     return signer().envelope(payload);
                   },
                   false},
        VerifyCase{"runtime_extra_key",
                   [] { return signed_manifest([](auto& m) { first_runtime(m)["comment"] = 1; }); },
                   false},
        VerifyCase{"runtime_repeated_key",
                   [] {
                     // The first "id": belongs to the first runtime, which already has a policy,
                     // so the inserted policy repeats a key inside that runtime object.
                     const std::string payload = replaced(testing::make_manifest(kNow).dump(),
                                                          R"("id":)", R"("policy":"x","id":)");
                     return signer().envelope(payload);
                   },
                   false},
        VerifyCase{"revision_largest",
                   [] { return signed_manifest([](auto& m) { m["revision"] = kMaxRevision; }); },
                   true},
        VerifyCase{
            "revision_past_largest",
            [] { return signed_manifest([](auto& m) { m["revision"] = kMaxRevision + 1; }); },
            false},
        VerifyCase{"revision_zero",
                   [] { return signed_manifest([](auto& m) { m["revision"] = 0; }); }, false},
        VerifyCase{"revision_with_fraction",
                   [] {
                     // 5.0 and 5e0 equal an integer, but revision must be written as a plain
                     // integer literal, so both are refused.
                     return signer().envelope(replaced(testing::make_manifest(kNow).dump(),
                                                       R"("revision":7)", R"("revision":5.0)"));
                   },
                   false},
        VerifyCase{"revision_with_exponent",
                   [] {
                     return signer().envelope(replaced(testing::make_manifest(kNow).dump(),
                                                       R"("revision":7)", R"("revision":5e0)"));
                   },
                   false},
        VerifyCase{"revision_negative",
                   [] { return signed_manifest([](auto& m) { m["revision"] = -1; }); }, false},
        VerifyCase{"revision_as_string",
                   [] { return signed_manifest([](auto& m) { m["revision"] = "7"; }); }, false},
        VerifyCase{"schema_with_slashes",
                   [] {
                     // The schema must match exactly; a slash-separated spelling of the same words
                     // is refused.
                     return signed_manifest(
                         [](auto& m) { m["schema"] = "quillmarket/runtime-manifest/v1"; });
                   },
                   false},
        VerifyCase{"other_chain",
                   [] { return signed_manifest([](auto& m) { m["chainId"] = 4664; }); }, false},
        VerifyCase{"issued_at_allowance",
                   [] {
                     // issuedAt may lead the clock by at most 300 seconds; here it leads by
                     // exactly 300 and is accepted.
                     return signed_manifest([](auto& m) {
                       m["issuedAt"] = kNow + 300;
                       m["expiresAt"] = kNow + 1000;
                     });
                   },
                   true},
        VerifyCase{"issued_at_past_allowance",
                   [] {
                     // kNow + 301 is one second past the 300-second allowance.
                     return signed_manifest([](auto& m) {
                       m["issuedAt"] = kNow + 301;
                       m["expiresAt"] = kNow + 1000;
                     });
                   },
                   false},
        VerifyCase{"clock_near_the_end_does_not_wrap",
                   [] {
                     // With now = max - 10, issuedAt = max - 5 leads by only 5 seconds, but now +
                     // 300 would exceed the 64-bit range; accepting this case shows the comparison
                     // does not wrap.
                     return signed_manifest([](auto& m) {
                       m["issuedAt"] = std::numeric_limits<std::uint64_t>::max() - 5;
                       m["expiresAt"] = std::numeric_limits<std::uint64_t>::max();
                     });
                   },
                   true, std::numeric_limits<std::uint64_t>::max() - 10},
        VerifyCase{"longest_lifetime",
                   [] {
                     // 7,776,000 seconds is 90 days, the longest lifetime accepted; one second
                     // more is refused, and expiresAt equal to issuedAt is refused too.
                     return signed_manifest([](auto& m) {
                       m["expiresAt"] = m["issuedAt"].template get<std::uint64_t>() + 7'776'000;
                     });
                   },
                   true},
        VerifyCase{"lifetime_one_second_too_long",
                   [] {
                     return signed_manifest([](auto& m) {
                       m["expiresAt"] = m["issuedAt"].template get<std::uint64_t>() + 7'776'001;
                     });
                   },
                   false},
        VerifyCase{"expires_when_issued",
                   [] { return signed_manifest([](auto& m) { m["expiresAt"] = m["issuedAt"]; }); },
                   false},
        VerifyCase{"already_expired_still_verifies",
                   [] {
                     // Verification checks how issuedAt and expiresAt relate and the issue-time
                     // allowance, but not expiry against the clock; that is left to
                     // check_manifest_validity.
                     return signed_manifest([](auto& m) {
                       m["issuedAt"] = kNow - 1000;
                       m["expiresAt"] = kNow - 10;
                     });
                   },
                   true},
        VerifyCase{
            "no_runtimes",
            [] { return signed_manifest([](auto& m) { m["runtimes"] = ordered_json::array(); }); },
            true},
        VerifyCase{"runtimes_256",
                   [] { return signer().envelope(testing::make_manifest(kNow, 7, 256).dump()); },
                   true},
        VerifyCase{"runtimes_257",
                   [] { return signer().envelope(testing::make_manifest(kNow, 7, 257).dump()); },
                   false},
        VerifyCase{"source_commit_upper_case",
                   [] {
                     // sourceCommit must be 40 lower-case hex characters: one upper-case letter or
                     // a 39-character value is refused.
                     return signed_manifest(
                         [](auto& m) { m["sourceCommit"] = std::string(39, 'a') + "A"; });
                   },
                   false},
        VerifyCase{"source_commit_short",
                   [] {
                     return signed_manifest(
                         [](auto& m) { m["sourceCommit"] = std::string(39, '0'); });
                   },
                   false}),
    [](const auto& info) { return info.param.name; });

// Runtime cases: unique ids and market addresses across runtimes, distinct contract addresses
// within a runtime, exactly one code hash per contract address, and the format of addresses and
// hashes.
INSTANTIATE_TEST_SUITE_P(
    Runtimes, VerifyTest,
    ::testing::Values(
        VerifyCase{
            "same_id",
            [] { return signed_manifest([](auto& m) { m["runtimes"][1]["id"] = "runtime-0"; }); },
            false},
        VerifyCase{"same_market",
                   [] {
                     // The second runtime takes the first's market address, and its hash entry
                     // moves to that key, so codeHashes still matches its addresses and only the
                     // shared market causes the refusal.
                     return signed_manifest([](auto& m) {
                       auto& second = m["runtimes"][1];
                       second["codeHashes"].erase(second["market"].template get<std::string>());
                       second["market"] = m["runtimes"][0]["market"];
                       second["codeHashes"][second["market"].template get<std::string>()] =
                           testing::hex_of(99, 64);
                     });
                   },
                   false},
        VerifyCase{"same_policy_and_pool",
                   [] {
                     // Sharing a pool address across runtimes is allowed, unlike sharing a market.
                     return signed_manifest([](auto& m) {
                       auto& second = m["runtimes"][1];
                       second["codeHashes"].erase(second["pool"].template get<std::string>());
                       second["pool"] = m["runtimes"][0]["pool"];
                       second["codeHashes"][second["pool"].template get<std::string>()] =
                           testing::hex_of(99, 64);
                     });
                   },
                   true},
        VerifyCase{"factory_is_pool",
                   [] {
                     // After the factory takes the pool's address, codeHashes still has one entry
                     // per distinct address, so the refusal comes from two contracts sharing an
                     // address within one runtime.
                     return signed_manifest([](auto& m) {
                       auto& runtime = first_runtime(m);
                       runtime["codeHashes"].erase(runtime["factory"].template get<std::string>());
                       runtime["factory"] = runtime["pool"];
                     });
                   },
                   false},
        VerifyCase{"sixth_code_hash",
                   [] {
                     return signed_manifest([](auto& m) {
                       // An extra hash keyed by an address the runtime does not use is refused.
                       first_runtime(m)["codeHashes"][testing::hex_of(999, 40)] =
                           testing::hex_of(1, 64);
                     });
                   },
                   false},
        VerifyCase{"four_code_hashes",
                   [] {
                     return signed_manifest([](auto& m) {
                       auto& runtime = first_runtime(m);
                       // Dropping pot's entry leaves four hashes for five contracts.
                       runtime["codeHashes"].erase(runtime["pot"].template get<std::string>());
                     });
                   },
                   false},
        VerifyCase{"pot_missing_sixth_present",
                   [] {
                     return signed_manifest([](auto& m) {
                       auto& runtime = first_runtime(m);
                       // Five entries again, but one is keyed by an unused address; the count
                       // alone is not enough, each contract address needs its own entry.
                       runtime["codeHashes"].erase(runtime["pot"].template get<std::string>());
                       runtime["codeHashes"][testing::hex_of(999, 40)] = testing::hex_of(1, 64);
                     });
                   },
                   false},
        VerifyCase{"repeated_code_hash_key_takes_the_later_value",
                   [] {
                     // The market key appears twice in codeHashes with the invalid 0x00 first.
                     // Unlike duplicate keys in the envelope, manifest or runtime objects, which
                     // are refused, here the later value wins and the manifest verifies.
                     ordered_json manifest = testing::make_manifest(kNow);
                     const ordered_json& runtime = manifest["runtimes"][0];
                     const std::string market = runtime["market"];
                     const std::string hash = code_hash_of(runtime, "market");
                     // The earlier value is invalid; the later one replaces it.
                     return signer().envelope(replaced(
                         manifest.dump(), "\"" + market + "\":\"" + hash + "\"",
                         "\"" + market + "\":\"0x00\",\"" + market + "\":\"" + hash + "\""));
                   },
                   true},
        VerifyCase{"upper_case_address",
                   [] {
                     // replaced needs hex_of(1, 40) to appear in the default manifest; its first
                     // occurrence becomes an address with one upper-case digit, which is refused.
                     return signer().envelope(replaced(testing::make_manifest(kNow).dump(),
                                                       testing::hex_of(1, 40),
                                                       "0x" + std::string(39, '0') + "A"));
                   },
                   false},
        VerifyCase{"address_without_0x",
                   [] {
                     // Same 42-character length as a valid address but without the 0x prefix.
                     return signer().envelope(replaced(testing::make_manifest(kNow).dump(),
                                                       testing::hex_of(1, 40),
                                                       std::string(41, '0') + "1"));
                   },
                   false},
        VerifyCase{"address_too_short",
                   [] {
                     // A hex string of the wrong length in an address position is refused.
                     return signer().envelope(replaced(testing::make_manifest(kNow).dump(),
                                                       testing::hex_of(1, 40),
                                                       testing::hex_of(1, 38)));
                   },
                   false},
        VerifyCase{"zero_address",
                   [] {
                     // The market's hash entry moves to the all-zero address so that the zero
                     // value itself is the only fault the verifier can find.
                     const std::string zero = "0x" + std::string(40, '0');
                     return signed_manifest([&](auto& m) {
                       auto& runtime = first_runtime(m);
                       const std::string market = runtime["market"];
                       runtime["codeHashes"][zero] = runtime["codeHashes"][market];
                       runtime["codeHashes"].erase(market);
                       runtime["market"] = zero;
                     });
                   },
                   false},
        VerifyCase{"upper_case_code_hash",
                   [] {
                     // Code hashes follow the same rules as addresses: lower-case hex and not all
                     // zero.
                     return signed_manifest([](auto& m) {
                       auto& runtime = first_runtime(m);
                       runtime["codeHashes"][runtime["pool"].template get<std::string>()] =
                           "0x" + std::string(63, '0') + "F";
                     });
                   },
                   false},
        VerifyCase{"zero_code_hash",
                   [] {
                     return signed_manifest([](auto& m) {
                       auto& runtime = first_runtime(m);
                       runtime["codeHashes"][runtime["pool"].template get<std::string>()] =
                           "0x" + std::string(64, '0');
                     });
                   },
                   false},
        VerifyCase{"id_with_dot",
                   [] { return signed_manifest([](auto& m) { first_runtime(m)["id"] = "a.b"; }); },
                   false},
        VerifyCase{"empty_policy",
                   [] { return signed_manifest([](auto& m) { first_runtime(m)["policy"] = ""; }); },
                   false},
        VerifyCase{"code_hashes_as_array",
                   [] {
                     // codeHashes must be an object mapping addresses to hashes; an array is
                     // refused even when empty.
                     return signed_manifest(
                         [](auto& m) { first_runtime(m)["codeHashes"] = ordered_json::array(); });
                   },
                   false}),
    [](const auto& info) { return info.param.name; });

TEST(VerifyRuntimeManifest, KeepsTheEnvelopeStringsAndTheCacheFormRoundTrips) {
  std::string payload = testing::make_manifest(kNow).dump(2);
  payload = replaced(payload, "\"runtime-0\"", "\"\\u0072untime-0\"");
  const std::string text = signer().envelope(payload);
  auto verified = verify_runtime_manifest(text, signer().trust(), kNow);
  ASSERT_TRUE(verified.ok());
  // The verified result keeps the payload text exactly as signed, escape and indentation included,
  // while the parsed manifest holds the unescaped id.
  EXPECT_EQ(verified->payload, payload);
  EXPECT_EQ(verified->manifest.runtimes[0].id, "runtime-0");
  EXPECT_EQ(verified->manifest.revision, 7u);

  // compact_envelope_text rebuilds the object form with keys in keyId, payload, signature order
  // and no white space, the payload re-escaped as a JSON string; this cached text must verify
  // again to the same payload.
  const std::string cached =
      compact_envelope_text({verified->keyId, verified->payload, verified->signature});
  EXPECT_EQ(cached, R"({"keyId":"quill-market-runtime-1","payload":)" +
                        ordered_json(payload).dump() + R"(,"signature":")" + verified->signature +
                        "\"}");
  auto reread = verify_runtime_manifest(cached, signer().trust(), kNow);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(reread->payload, payload);
}

TEST(VerifyRuntimeManifest, RefusesATrustKeyThatIsNotCanonicalBase64) {
  const std::string text = signed_manifest(unchanged);
  Trust trust = signer().trust();
  // Shortening the key by one character leaves text that is not canonical base64, so verification
  // fails.
  trust.publicKey.pop_back();
  EXPECT_FALSE(verify_runtime_manifest(text, trust, kNow).ok());
  trust = signer().trust();
  trust.publicKey = "A" + trust.publicKey.substr(1);  // decodes, but to another key
  EXPECT_FALSE(verify_runtime_manifest(text, trust, kNow).ok());
}

// Clock case for check_manifest_validity alone; the manifest times are fixed in the test body.
struct ValidityCase {
  std::string name;
  std::uint64_t now;
  bool accepted;
};

void PrintTo(const ValidityCase& c, std::ostream* os) { *os << c.name; }

class ValidityTest : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ValidityTest, AtTheEdgesOfTheWindow) {
  // Issued at kNow + 300, expires at kNow + 1000: verified at kNow.
  auto verified = verify_runtime_manifest(signed_manifest([](auto& m) {
                                            m["issuedAt"] = kNow + 300;
                                            m["expiresAt"] = kNow + 1000;
                                          }),
                                          signer().trust(), kNow);
  ASSERT_TRUE(verified.ok());
  // The window is applied at the case's clock: issuedAt may lead now by up to 300 seconds and
  // expiresAt is exclusive. With issuedAt = kNow + 300, now = kNow is exactly at the allowance,
  // kNow - 1 leads by 301, kNow + 999 is the last accepted second and kNow + 1000 is refused.
  auto contracts = check_manifest_validity(*verified, GetParam().now);
  EXPECT_EQ(contracts.ok(), GetParam().accepted);
  if (!contracts.ok()) {
    EXPECT_EQ(contracts.error(), manifest_error());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ValidityTest,
    ::testing::Values(ValidityCase{"issued_ahead_by_the_allowance", kNow, true},
                      ValidityCase{"issued_ahead_past_the_allowance", kNow - 1, false},
                      ValidityCase{"last_second", kNow + 999, true},
                      ValidityCase{"at_expiry", kNow + 1000, false},
                      ValidityCase{"after_expiry", kNow + 5000, false}),
    [](const auto& info) { return info.param.name; });

// Only runtimes whose policy is exactly v6-packs-v1, make_runtime's default, pass; v6-packs-v2 and
// v6-packs-v1-beta are dropped, and runtime-1 and runtime-3 keep their manifest order.
TEST(CheckManifestValidity, HandsOnlyTheSupportedPolicyInManifestOrder) {
  auto verified = verify_runtime_manifest(
      signed_manifest([](auto& m) {
        m["runtimes"] = ordered_json::array(
            {testing::make_runtime(0, "v6-packs-v2"), testing::make_runtime(1),
             testing::make_runtime(2, "v6-packs-v1-beta"), testing::make_runtime(3)});
      }),
      signer().trust(), kNow);
  ASSERT_TRUE(verified.ok());
  auto contracts = check_manifest_validity(*verified, kNow);
  ASSERT_TRUE(contracts.ok());
  ASSERT_EQ(contracts->runtimes.size(), 2u);
  EXPECT_EQ(contracts->runtimes[0].id, "runtime-1");
  EXPECT_EQ(contracts->runtimes[1].id, "runtime-3");
  EXPECT_EQ(contracts->revision, 7u);
  EXPECT_EQ(contracts->expiresAt, kNow + 86'400);
  // Filtering builds a separate list; the verified manifest still holds all four runtimes.
  EXPECT_EQ(verified->manifest.runtimes.size(), 4u);
}

// A manifest whose only runtime has an unsupported policy still passes, giving an empty list with
// the manifest's revision.
TEST(CheckManifestValidity, OtherPoliciesOnlyGiveAnEmptyList) {
  auto verified = verify_runtime_manifest(
      signed_manifest([](auto& m) {
        m["runtimes"] = ordered_json::array({testing::make_runtime(0, "v5-packs-v1")});
      }),
      signer().trust(), kNow);
  ASSERT_TRUE(verified.ok());
  auto contracts = check_manifest_validity(*verified, kNow);
  ASSERT_TRUE(contracts.ok());
  EXPECT_TRUE(contracts->runtimes.empty());
  EXPECT_EQ(contracts->revision, 7u);
}

// Runtime ids are 1 to 128 ASCII letters, digits, underscores or hyphens; a space or a non-ASCII
// byte is refused.
TEST(Identifiers, RuntimeIdentifierBounds) {
  EXPECT_TRUE(is_runtime_identifier(std::string(128, 'a')));
  EXPECT_FALSE(is_runtime_identifier(std::string(129, 'a')));
  EXPECT_FALSE(is_runtime_identifier(""));
  EXPECT_TRUE(is_runtime_identifier("AZaz09_-"));
  EXPECT_FALSE(is_runtime_identifier("a b"));
  EXPECT_FALSE(is_runtime_identifier("\xc3\xa9"));
}

// The second argument is a byte count, so 20 needs 0x plus 40 hex digits and 32 needs 64; the
// prefix must be lower-case 0x and the value not all zero.
TEST(Identifiers, NonzeroHex) {
  EXPECT_TRUE(is_nonzero_hex("0x" + std::string(39, '0') + "1", 20));
  EXPECT_FALSE(is_nonzero_hex("0X" + std::string(39, '0') + "1", 20));
  EXPECT_FALSE(is_nonzero_hex("0x" + std::string(40, '0'), 20));
  EXPECT_FALSE(is_nonzero_hex("0x" + std::string(41, '1'), 20));
  EXPECT_TRUE(is_nonzero_hex("0x" + std::string(64, 'f'), 32));
  EXPECT_FALSE(is_nonzero_hex("0x" + std::string(63, 'f') + "g", 32));
}

}  // namespace
}  // namespace quill::runtime_manifest
