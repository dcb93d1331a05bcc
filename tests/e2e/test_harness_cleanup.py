"""A test stack whose set-up fails part-way leaves nothing running: every process it had started
(anvil, Xvfb, openbox, the keyring daemon) is ended before the failure reaches the test; one that
does not end when asked is killed."""
import os
import signal
import subprocess
import sys
import unittest
from unittest import mock

from tests.e2e.harness.chain import Chain
from tests.e2e.harness.processes import end_process, environment, live_processes
from tests.e2e.harness.wallet import WalletRun


def left_running(home=None):
    """The live processes below this one, and any (a daemon that left its parent) whose
    environment names the run's home."""
    processes = live_processes()
    mine = {os.getpid()}
    grew = True
    while grew:
        below = {pid for pid, parent in processes.items() if parent in mine} - mine
        grew = bool(below)
        mine |= below
    mine.discard(os.getpid())
    if home is not None:
        mine |= {pid for pid in processes if pid != os.getpid() and environment(pid).get("HOME") == home}
    return sorted(pid for pid in mine if pid in processes)


class FailingRun(WalletRun):
    def set_up(self, started):
        self.home = self.desktop.home
        raise RuntimeError("a later set-up step failed")


class FailedSetUp(unittest.TestCase):
    def test_a_wallet_run_ends_what_it_started(self):
        run = FailingRun("cleanup")
        with self.assertRaisesRegex(RuntimeError, "a later set-up step failed"):
            run.__enter__()
        self.assertEqual(left_running(run.home), [])

    def test_a_chain_whose_front_fails_ends_anvil(self):
        with mock.patch("tests.e2e.harness.chain._front", side_effect=OSError("the front could not bind")):
            with self.assertRaisesRegex(OSError, "the front could not bind"):
                Chain().__enter__()
        self.assertEqual(left_running(), [])

    def test_a_process_that_ignores_the_request_to_end_is_killed(self):
        stubborn = subprocess.Popen(
            [sys.executable, "-c", "import signal, time; signal.signal(signal.SIGTERM, signal.SIG_IGN); "
             "print('ignoring', flush=True); time.sleep(600)"], stdout=subprocess.PIPE, text=True)
        self.assertEqual(stubborn.stdout.readline().strip(), "ignoring")
        end_process(stubborn, grace=0.5)
        stubborn.stdout.close()
        self.assertEqual(stubborn.returncode, -signal.SIGKILL)
        self.assertEqual(left_running(), [])


if __name__ == "__main__":
    unittest.main()
