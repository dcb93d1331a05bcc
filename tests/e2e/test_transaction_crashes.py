"""Approved sends killed with SIGKILL at each point of their way (the bench crash_send measures
many more): after a restart the same request never makes a second transaction, and a send that
had left a record is recovered with its hash."""
import unittest

from tests.e2e.harness.crash_sends import (AFTER_SEND, BEFORE_ANSWER, BEFORE_WRITE, BETWEEN_WRITE_AND_SEND,
                                           CrashSends, crash_table)
from tests.e2e.harness.transactions import TransactionRun

KILLS_PER_POINT = 2
# What the kill left and what the repeated request did: (record after the kill, recovered the
# recorded hash, signed transactions that reached the node in all). Killed between the write and
# the send, the recorded bytes reach the node only with the repeat.
EXPECTED = {
    BEFORE_WRITE: (False, False, 1),
    BETWEEN_WRITE_AND_SEND: (True, True, 1),
    AFTER_SEND: (True, True, 1),
    BEFORE_ANSWER: (True, True, 1),
}


class Crashes(unittest.TestCase):
    def test_kills_at_every_point_never_pay_twice(self):
        with TransactionRun("crashes") as run:
            run.start()
            crashes = CrashSends(run)
            for point, (recorded, recovered, sends) in EXPECTED.items():
                for kill in range(KILLS_PER_POINT):
                    with self.subTest(point=point, kill=kill):
                        row = crashes.crash(point)
                        self.assertEqual((row["on_chain"], row["intent_on_chain"]), (1, 1))
                        self.assertEqual((row["record_after_kill"], row["recovered"], row["sends"]),
                                         (recorded, recovered, sends))
                        self.assertTrue(row["answered"], row["error"])
                        self.assertTrue(row["record_after_repeat"])
                        self.assertEqual(row["records_left"], 0)
            print(crash_table(crashes.rows))


if __name__ == "__main__":
    unittest.main()
