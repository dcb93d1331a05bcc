"""An auto-approved buySealed through the whole program (market page, broker, wallet page's trade
verification, signing and sending to anvil) with a warm code-hash cache and with a cold one, and
the same send made from node with viem straight to anvil, in one run. Run from the repository root:

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.trade.trade_bench [cold rounds]

The cold rounds each wait out the shell's 60 s manifest window and serve a new revision, which
empties the page's cache, so the run takes a few minutes.
"""
import json
import os
import statistics
import subprocess
import sys
import time

from tests.e2e.harness import contracts
from tests.e2e.harness.trade_stack import MAX_ETH_IN, TradeRun, buy_sealed

WARM_ROUNDS = 10
COLD_ROUNDS = 2
VIEM_SEND = os.path.join(os.path.dirname(__file__), "viem_send.mjs")
# A key for the baseline's sender, which anvil funds; it holds nothing anywhere else.
BASELINE_KEY = "0x" + "b3" * 32
MANIFEST_WINDOW = 60


def buy(run, tag):
    run.send_trade(tag, buy_sealed(until=int(time.time()) + 250), MAX_ETH_IN)
    return run.mined(tag)[1]


def cold_buy(run, revision, tag):
    """A buy whose first contracts load brings a new revision: the page reads all five codes."""
    last_fetch = run.cdn.fetches()[-1]
    run.cdn.manifest.add(revision)
    run.cdn.serve(revision)
    run.desktop.wait_until(lambda: time.monotonic() > last_fetch + MANIFEST_WINDOW + 1,
                           "the shell's manifest window to pass", timeout=MANIFEST_WINDOW + 5)
    reads = code_reads(run)
    ms = buy(run, tag)
    if code_reads(run) - reads != len(contracts.ROLES):
        raise RuntimeError("the cold buy did not read the five contracts' code")
    return ms


def code_reads(run):
    return sum(body.count(b"eth_getCode") for _, _, body in run.chain.bodies)


def viem_baseline(run):
    address = json.loads(subprocess.run(
        ["node", os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e", "harness", "viem_check.mjs")],
        input=json.dumps({"op": "address", "secret": {"kind": "privateKey", "value": BASELINE_KEY}}),
        capture_output=True, text=True, check=True, timeout=120).stdout)
    run.chain.rpc("anvil_setBalance", [address, hex(10 * contracts.ETHER)])
    request = {"rpc": f"http://127.0.0.1:{run.chain.port}/", "privateKey": BASELINE_KEY,
               "to": contracts.address("market"), "data": buy_sealed(until=int(time.time()) + 250),
               "value": str(MAX_ETH_IN), "rounds": WARM_ROUNDS + 1}
    done = subprocess.run(["node", VIEM_SEND], input=json.dumps(request), capture_output=True, text=True,
                          check=True, timeout=600)
    return json.loads(done.stdout)[1:]  # the first send warms node's connection


def main():
    with TradeRun("bench") as run:
        run.start()
        run.connect_new_wallet()
        first = buy(run, "first")
        warm = [buy(run, f"warm-{i}") for i in range(WARM_ROUNDS)]
        cold_rounds = int(sys.argv[1]) if len(sys.argv) > 1 else COLD_ROUNDS
        cold = [cold_buy(run, 2 + i, f"cold-{i}") for i in range(cold_rounds)]
        baseline = viem_baseline(run)
    warm_ms, viem_ms = statistics.median(warm), statistics.median(baseline)
    print(f"program, warm cache: median {warm_ms:.1f} ms over {len(warm)} ({', '.join(f'{x:.0f}' for x in warm)})")
    print(f"program, cold cache: first trade of the page {first:.1f} ms; after a new revision "
          f"{', '.join(f'{x:.0f}' for x in cold)} ms (these include the manifest fetch)")
    print(f"viem to anvil:       median {viem_ms:.1f} ms over {len(baseline)}")
    print(f"warm / viem: {warm_ms / viem_ms:.2f} (target at most 1.5)")
    print(f"the five eth_getCode reads of a cold cache: {first - warm_ms:.1f} ms")

if __name__ == "__main__":
    main()
