"""An approved eth_sendTransaction of a plain transfer through the whole program, timed from the
approval (the page's context read right after the Return key on the review's "Approve") to the
market page's answer, against the same signed send made with viem in node straight to the same
anvil, in one run; apart, the request to its review's popover, which holds the reads before the
review. The program's time includes the record write with its two fsyncs. The key
press itself (xdotool's start and the X event) is reported apart. Run from the repository root:

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.send.send_bench [rounds]
"""
import json
import os
import statistics
import subprocess
import sys
import time

from tests.e2e.harness.stack_files import stack_file
from tests.e2e.harness.transactions import ACCOUNT, PHRASE, RECIPIENT, TransactionRun

VIEM_SEND = os.path.join(os.path.dirname(__file__), "viem_send.mjs")
WARM_UP = 2


def program_round(run, value):
    """One approved send; gives the times (s) of its steps, from the key press on."""
    fault = run.chain.fault_next_send("deliver")
    mark = run.visibility_calls()
    commands_before = len(run.wallet_commands())
    market_before = len(run.commands())
    run.send_transfer("send", value)
    run.wait_for_dialog(mark)
    requested = next(c["received_us"] for c in run.commands()[market_before:]
                     if c["view"] == "market" and c["args"].get("method") == "eth_sendTransaction")
    shown = next(c["received_us"] for c in run.wallet_commands()[commands_before:]
                 if c["command"] == "wallet_visible" and c["args"] == {"visible": True})
    run.wait_until_approvable()
    pressed = time.time()
    run.keys("Tab", "Return")
    answer = run.outcome("send")
    transaction_hash = answer["value"]
    commands = run.wallet_commands()[commands_before:]
    at = {}
    for command in commands:
        at.setdefault(command["command"], []).append(command["at"] / 1e6)
    record_write = next(c["at"] / 1e6 for c in commands if c["command"] == "storage_set")
    approval_context = next(t for t in at["wallet_context"] if t >= pressed)
    result = next(t for t in at["wallet_result"] if t >= record_write)
    run.acknowledge(transaction_hash)
    return {
        "total": answer["at"] / 1000 - approval_context,
        "request to the review's popover (not counted; the reads before the review)": (shown - requested) / 1e6,
        "key press to the approval's context read (not counted)": approval_context - pressed,
        "the approval's context read to the record write (account, signing)": record_write - approval_context,
        "record write and the send's request to the front": fault.received_at - record_write,
        "front and anvil": fault.forwarded_at - fault.received_at,
        "answer to wallet_result": result - fault.forwarded_at,
        "wallet_result to the market page": answer["at"] / 1000 - result,
    }


def node_rounds(url, rounds, env):
    done = subprocess.run(["node", VIEM_SEND], input=json.dumps({
        "url": url, "phrase": PHRASE, "to": RECIPIENT, "value": 5 * 10**15, "rounds": rounds + WARM_UP}),
        capture_output=True, text=True, check=True, timeout=600, env=env)
    return [ms / 1000 for ms in json.loads(done.stdout)[WARM_UP:]]


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    with TransactionRun("send-bench") as run:
        run.start()
        steps = [program_round(run, 4 * 10**15 + i) for i in range(rounds + WARM_UP)][WARM_UP:]
        env = dict(os.environ, NODE_EXTRA_CA_CERTS=stack_file("tls.crt"))
        direct = node_rounds(f"http://127.0.0.1:{run.chain.port}/", rounds, env)
        fronted = node_rounds(f"https://{run.chain.host}/", rounds, env)
        assert run.chain.transaction_count(ACCOUNT) == 3 * (rounds + WARM_UP)

    program = statistics.median(s["total"] for s in steps)
    print(f"program, approval to answer: median {program * 1000:.1f} ms over {rounds} sends")
    for name in steps[0]:
        if name != "total":
            print(f"  {name}: median {statistics.median(s[name] for s in steps) * 1000:.1f} ms")
    for name, times in (("viem in node straight to anvil", direct), ("viem in node through the same TLS front", fronted)):
        median = statistics.median(times)
        print(f"{name}: median {median * 1000:.1f} ms; program / this: {program / median:.2f} (target at most 1.5)")


if __name__ == "__main__":
    main()
