"""A test stack whose set-up fails part-way leaves nothing running: every process it had started
(anvil, Xvfb, openbox, the keyring daemon) is ended before the failure reaches the test."""
import os
import unittest
from unittest import mock

from tests.e2e.harness.chain import Chain
from tests.e2e.harness.wallet import WalletRun


def running_processes():
    """pid to (parent pid, state) of every process on the machine."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        found[int(entry)] = (int(fields[1]), fields[0])
    return found


def environment_names(pid, text):
    try:
        with open(f"/proc/{pid}/environ", "rb") as environ:
            return text.encode() in environ.read()
    except OSError:
        return False


def left_running(home=None):
    """The live processes below this one, and any (a daemon that left its parent) whose
    environment names the run's home."""
    processes = running_processes()
    mine = {os.getpid()}
    grew = True
    while grew:
        below = {pid for pid, (parent, _) in processes.items() if parent in mine} - mine
        grew = bool(below)
        mine |= below
    mine.discard(os.getpid())
    if home is not None:
        mine |= {pid for pid in processes if pid != os.getpid() and environment_names(pid, f"HOME={home}")}
    return sorted(pid for pid in mine if processes.get(pid, (0, "Z"))[1] != "Z")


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


if __name__ == "__main__":
    unittest.main()
