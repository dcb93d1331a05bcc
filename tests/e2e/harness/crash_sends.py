"""Approved sends killed with SIGKILL at a chosen point, the program started again and the same
request repeated: what the chain, the record file and the repeated request show afterwards."""
import os
import random
import signal
import time
from collections import Counter, defaultdict

from .transactions import ACCOUNT

BEFORE_WRITE = "before the record write"
BETWEEN_WRITE_AND_SEND = "between write and send"
AFTER_SEND = "after the send"
BEFORE_ANSWER = "before the answer"
POINTS = (BEFORE_WRITE, BETWEEN_WRITE_AND_SEND, AFTER_SEND, BEFORE_ANSWER)
# A kill at a random time after the approval, placed afterwards by what it left.
RANDOM = "random"
ANSWERED = "after the answer"


class CrashSends:
    """Kills sends through `run` (a started TransactionRun with automine on), each with an amount
    of its own, and keeps one row per kill."""

    def __init__(self, run, seed=4663, random_limit=2.0):
        self.run = run
        self.chain = run.chain
        self.random = random.Random(seed)
        self.random_limit = random_limit
        self.value = 3 * 10**15
        self.rows = []

    def crash(self, point):
        run, chain = self.run, self.chain
        self.value += 1
        value = self.value
        count_before = chain.transaction_count(ACCOUNT)
        sent_before = len(chain.raw_sends())
        tag = f"crash-{len(self.rows)}"
        hold = fault = None
        if point == BEFORE_WRITE:
            hold = run.hold("recovery-before")
        elif point == BETWEEN_WRITE_AND_SEND:
            hold = run.hold("recovery-after")
        elif point == AFTER_SEND:
            fault = chain.fault_next_send("hold")
        elif point == BEFORE_ANSWER:
            pid = run.process.pid
            fault = chain.fault_next_send("deliver", then=lambda: os.kill(pid, signal.SIGKILL))

        mark = run.visibility_calls()
        run.send_transfer(tag, value)
        run.approve(mark, screen=None)
        if point == RANDOM:
            time.sleep(self.random.uniform(0, self.random_limit))
        elif hold is not None:
            hold.wait_held()
        else:
            fault.wait_forwarded()
        run.kill()
        answered = run.arrived(tag)
        if hold is not None:
            hold.clear()
        if fault is not None:
            fault.release()
            if fault in chain.send_faults:
                chain.send_faults.remove(fault)
        record = run.record()
        known = record is not None and chain.transaction(record["hash"]) is not None
        if point == RANDOM:
            point = (ANSWERED if answered else BEFORE_WRITE if record is None
                     else AFTER_SEND if known else BETWEEN_WRITE_AND_SEND)

        # The program comes back and the market page asks again.
        run.start()
        repeat = f"{tag}-again"
        mark = run.visibility_calls()
        run.send_transfer(repeat, value)
        run.approve(mark, screen=None)
        outcome = run.outcome(repeat)
        transaction_hash = outcome.get("value")
        left = run.record()
        if transaction_hash is not None:
            run.acknowledge(transaction_hash, f"{tag}-saved")
        sent = chain.raw_sends()[sent_before:]
        self.rows.append({
            "point": point,
            "on_chain": chain.transaction_count(ACCOUNT) - count_before,
            "intent_on_chain": self._transfers_of(value, count_before),
            "record_after_kill": record is not None,
            "recovered": record is not None and transaction_hash == record["hash"],
            "sends": len(sent),
            "answered": transaction_hash is not None,
            "error": outcome.get("error"),
            "record_after_repeat": left is not None and left["hash"] == transaction_hash,
            "records_left": int(run.record() is not None),
        })
        return self.rows[-1]

    def _transfers_of(self, value, from_nonce):
        """How many mined transactions of the account from `from_nonce` on carry this amount; the
        blocks are read from the newest back to the first that holds an older one."""
        found = 0
        for block in range(int(self.chain.rpc("eth_blockNumber"), 16), 0, -1):
            transactions = [t for t in self.chain.rpc("eth_getBlockByNumber", [hex(block), True])["transactions"]
                            if t["from"] == ACCOUNT.lower()]
            found += sum(1 for t in transactions if int(t["nonce"], 16) >= from_nonce and int(t["value"], 16) == value)
            if any(int(t["nonce"], 16) < from_nonce for t in transactions):
                break
        return found


def crash_table(rows):
    """Per kill point: kills, transactions on chain per intent, records after the kill, repeats
    that recovered (answered the recorded hash), signed sends that reached the node per intent,
    repeats that started a new transaction, records left after the acknowledgement, and repeats
    that failed."""
    by_point = defaultdict(list)
    for row in rows:
        by_point[row["point"]].append(row)
    lines = ["| kill point | kills | tx on chain per intent | record after kill | recovered (same hash) "
             "| sends reaching the node | new tx | records left | repeat failed |",
             "|---|---|---|---|---|---|---|---|---|"]
    for point in (*POINTS, ANSWERED):
        rows = by_point.get(point)
        if not rows:
            continue
        per_intent = Counter(row["intent_on_chain"] for row in rows)
        lines.append("| {} | {} | {} | {} | {} | {} | {} | {} | {} |".format(
            point, len(rows), ", ".join(f"{n}: {k}x" for n, k in sorted(per_intent.items())),
            sum(row["record_after_kill"] for row in rows), sum(row["recovered"] for row in rows),
            ", ".join(f"{n}: {k}x" for n, k in sorted(Counter(row["sends"] for row in rows).items())),
            sum(not row["recovered"] and row["answered"] for row in rows),
            sum(row["records_left"] for row in rows), sum(not row["answered"] for row in rows)))
    return "\n".join(lines)
