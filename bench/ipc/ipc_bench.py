"""Round trips from the market page: a bare command-bridge call (refused by the shell's grants
before any command runs), `eth_chainId` answered by the broker, and a request forwarded to the
stand-in wallet page of the test build. Run from the repository root:

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.ipc.ipc_bench
"""
from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import STANDIN_PROGRAM, hosts

ROUNDS = 300
PAGE = Route("""<!doctype html>
<meta name="quill-product" content="market2"><meta name="quill-native-policy" content="2">
<title>ipc</title><script>
const rounds = %d;
async function measure(call) {
  await call();  // the first call may create what the others reuse
  const started = performance.now();
  for (let i = 0; i < rounds; i++) await call();
  return (performance.now() - started) / rounds;
}
addEventListener('quill-native-ready', async () => {
  const provider = window.quillNative.provider;
  const bare = await measure(() => window.__QUILL_SHELL__.invoke('bench_round_trip', {}).catch(() => {}));
  const chainId = await measure(() => provider.request({ method: 'eth_chainId' }));
  const forwarded = await measure(() => provider.request({
    method: 'eth_call', params: [{ standin: { result: '0x' } }, 'latest'] }));
  fetch('/__result', { method: 'POST', body: JSON.stringify({ bare, chainId, forwarded }) });
});
</script>""" % ROUNDS)


def main():
    market = hosts()["MARKET_HOST"]
    with HttpsServer(market, {"/market": PAGE}) as server, Desktop() as desktop:
        desktop.start_program(binary=STANDIN_PROGRAM)
        result = server.result(timeout=300)
    for name in ("bare", "chainId", "forwarded"):
        print(f"{name}: {result[name] * 1000:.0f} us per round trip over {ROUNDS}")
    print(f"eth_chainId / bare: {result['chainId'] / result['bare']:.2f} (target at most 1.5)")
    print(f"forwarded / bare: {result['forwarded'] / result['bare']:.2f}")


if __name__ == "__main__":
    main()
