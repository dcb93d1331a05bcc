"""`scripts/run.sh --local`'s run of the test build on the local test stack (run_local.py): it starts,
closes with its window and leaves no process behind; a set-up step that fails part-way stops what
was started before it."""
import ctypes
import os
import re
import subprocess
import time
import unittest

RUN_ISOLATED = os.path.join(os.path.dirname(__file__), "run_isolated.sh")
PR_SET_CHILD_SUBREAPER = 36


def left_behind():
    """This process's living children, once the exited ones are reaped: as a subreaper, it is the
    parent of every process of the run that outlived its own parent."""
    while True:
        try:
            if os.waitpid(-1, os.WNOHANG)[0] == 0:
                break
        except ChildProcessError:
            break
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The parent's pid is the second field after the command name, which may hold spaces.
        if int(stat.rsplit(")", 1)[1].split()[1]) == os.getpid():
            found.append(stat.split(" ", 2)[1])
    return found


class RunLocal(unittest.TestCase):
    def setUp(self):
        libc = ctypes.CDLL(None, use_errno=True)
        self.assertEqual(libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0)

    def test_runs_and_stops_everything(self):
        rows = (
            # No display of the user's: the run starts Xvfb and says so; the window closes once the
            # market page has loaded.
            ("xvfb", None, 0, r"No DISPLAY is set: the window opens on Xvfb, display (:\d+)"),
            # A display the run cannot reach fails the set-up after anvil and the servers started.
            ("unreachable-display", ":9999", 1, r"cannot open the display :9999"),
        )
        for name, display, status, says in rows:
            with self.subTest(name):
                env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
                if display is not None:
                    env["DISPLAY"] = display
                done = subprocess.run([RUN_ISOLATED, "-m", "tests.e2e.run_local", "--close-when-loaded"],
                                      env=env, capture_output=True, text=True, timeout=300)
                output = done.stdout + done.stderr
                self.assertEqual(done.returncode, status, output)
                said = re.search(says, output)
                self.assertIsNotNone(said, output)
                if display is None:
                    self.assertFalse(os.path.exists(f"/tmp/.X{said[1][1:]}-lock"), "Xvfb was left running")
                deadline = time.monotonic() + 30
                while left_behind() and time.monotonic() < deadline:
                    time.sleep(0.1)
                self.assertEqual(left_behind(), [])


if __name__ == "__main__":
    unittest.main()
