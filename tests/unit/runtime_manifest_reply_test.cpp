/*
 * Checks two outputs of the runtime manifest code: the compact JSON reply that contracts_reply
 * builds from a ContractsRecord, and the built-in trust text that read_trust must parse under its
 * strict rules.
 */
#include <gtest/gtest.h>

#include "runtime_manifest/compiled_trust.h"
#include "runtime_manifest/contracts_reply.h"
#include "runtime_manifest/formats.h"

namespace quill::runtime_manifest {
namespace {

TEST(ContractsReply, IsCompactWithFieldsInOrder) {
  // The id holds a quote so the dump has to escape it, and codeHashes given as 0xm then 0xf come
  // out with their keys sorted, 0xf first.
  Runtime runtime{"r\"1", "v6-packs-v1", "0xm", "0xf",
                  "0xp",  "0xl",         "0xe", {{"0xm", "0x1"}, {"0xf", "0x2"}}};
  ContractsRecord contracts{{runtime}, 12, 1'800'000'000};
  EXPECT_EQ(
      contracts_reply(contracts).dump(),
      R"({"revision":12,"expiresAt":1800000000,"runtimes":[{"id":"r\"1","policy":"v6-packs-v1",)"
      R"("market":"0xm","factory":"0xf","pot":"0xp","pool":"0xl","entropy":"0xe",)"
      R"("codeHashes":{"0xf":"0x2","0xm":"0x1"}}]})");
  // The largest 64-bit revision must print in full, and an empty runtime list still gives an empty
  // array.
  EXPECT_EQ(contracts_reply(ContractsRecord{{}, 18446744073709551615u, 3}).dump(),
            R"({"revision":18446744073709551615,"expiresAt":3,"runtimes":[]})");
}

TEST(CompiledTrust, IsPrettyPrintedAndReadsStrictly) {
  const std::string& text = compiled_trust_text();
  EXPECT_TRUE(text.starts_with("{\n  \"keyId\": \"quill-market-runtime-1\",\n  \"publicKey\": \""));
  EXPECT_TRUE(text.ends_with("/quillchain/market/runtime-manifest/v1.json\"\n}\n"));
  auto trust = read_trust(text);
  ASSERT_TRUE(trust.ok()) << trust.error();
  EXPECT_EQ(trust->publicKey.size(), 44u);
  EXPECT_TRUE(trust->url.starts_with("https://"));
}

}  // namespace
}  // namespace quill::runtime_manifest
