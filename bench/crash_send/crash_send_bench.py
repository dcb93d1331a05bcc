"""Crash safety of sending, measured: approved plain transfers killed with SIGKILL before the
record write, between the write and the send, after the send (the node has it, its answer is held)
and before the answer reaches the market page, plus kills at a random time after the approval;
after each, the program starts again and the market page repeats the same request. Counts per
kill point the transactions on chain per intent, the records left and the requests that
recovered. The kills are shared out over parallel runs, each in its own network namespace. Run
from the repository root:

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.crash_send.crash_send_bench \
        [kills per point] [random kills] [parallel runs]
"""
import json
import os
import subprocess
import sys
import time

from tests.e2e.harness.crash_sends import POINTS, RANDOM, CrashSends, crash_table
from tests.e2e.harness.transactions import TransactionRun

RUN_ISOLATED = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e", "run_isolated.sh")


def shard(seed, plan):
    """Runs the kills of `plan` in one desktop; prints each row as a JSON line."""
    with TransactionRun(f"crash-bench-{seed}") as run:
        run.start()
        crashes = CrashSends(run, seed=seed)
        crashes.random.shuffle(plan)
        for point in plan:
            print(json.dumps(crashes.crash(point)), flush=True)


def main():
    if sys.argv[1:2] == ["--shard"]:
        return shard(int(sys.argv[2]), json.loads(sys.argv[3]))
    per_point = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    at_random = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    parallel = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    plan = [point for point in POINTS for _ in range(per_point)] + [RANDOM] * at_random
    started = time.monotonic()
    runs = [subprocess.Popen([RUN_ISOLATED, "-m", "bench.crash_send.crash_send_bench", "--shard", str(seed),
                              json.dumps(plan[seed::parallel])], stdout=subprocess.PIPE, text=True)
            for seed in range(parallel)]
    rows = []
    for run in runs:
        for line in run.stdout:
            if not line.startswith("{"):
                continue
            rows.append(json.loads(line))
            print(f"{len(rows)}/{len(plan)} {line.strip()}", flush=True)
        run.wait()
    print(f"{len(rows)} of {len(plan)} approved sends killed and repeated in {time.monotonic() - started:.0f} s "
          f"over {parallel} parallel runs")
    print(crash_table(rows))
    print(f"intents with two transactions on chain: {sum(row['intent_on_chain'] > 1 for row in rows)}")


if __name__ == "__main__":
    main()
