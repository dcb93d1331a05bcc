"""`scripts/run.sh --local`'s run of the test build on the local test stack (run_local.py): however
it ends (its window closed, Ctrl+C, a kill, its terminal closed, a set-up step that fails part-way),
it stops everything it started and leaves no process behind."""
import ctypes
import os
import re
import signal
import subprocess
import sys
import time
import unittest

RUN_ISOLATED = os.path.join(os.path.dirname(os.path.dirname(__file__)), "support", "run_isolated.sh")
PR_SET_CHILD_SUBREAPER = 36
# Printed once the program has started on the whole stack.
STARTED = "Close the window or press Ctrl+C to stop everything."
ON_XVFB = r"No DISPLAY is set: the window opens on Xvfb, display :(\d+)"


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


def run_local(display, stop):
    """Runs the local run until it ends by itself or, once started, by `stop(process)`; gives its
    status and output."""
    env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    if display is not None:
        env["DISPLAY"] = display
    arguments = ["--close-when-loaded"] if stop is None else []
    # A session of its own, as a terminal's foreground job has a process group of its own.
    process = subprocess.Popen([RUN_ISOLATED, sys.executable, "-m", "tests.e2e.run_local", *arguments], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
    output = []
    for line in process.stdout:
        output.append(line)
        if stop is not None and line.strip().endswith(STARTED):
            stop(process)
            break
    output.append(process.stdout.read())
    process.stdout.close()
    return process.wait(timeout=300), "".join(output)


class RunLocal(unittest.TestCase):
    def setUp(self):
        libc = ctypes.CDLL(None, use_errno=True)
        self.assertEqual(libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0)

    def test_stops_everything_it_started(self):
        rows = (
            # No display of the user's: the run starts Xvfb and says so; the window closes once the
            # market page has loaded.
            ("window-closed", None, None, 0, ON_XVFB),
            ("ctrl-c", None, lambda process: os.killpg(process.pid, signal.SIGINT), 130, ON_XVFB),
            ("killed", None, lambda process: process.terminate(), 128 + signal.SIGTERM, ON_XVFB),
            ("terminal-closed", None, lambda process: os.killpg(process.pid, signal.SIGHUP), 128 + signal.SIGHUP,
             ON_XVFB),
            # A display the run cannot reach fails the set-up after anvil and the servers started.
            ("unreachable-display", ":9999", None, 1, r"cannot open the display :9999"),
        )
        for name, display, stop, status, says in rows:
            with self.subTest(name):
                ended, output = run_local(display, stop)
                self.assertEqual(ended, status, output)
                said = re.search(says, output)
                self.assertIsNotNone(said, output)
                if display is None:
                    self.assertFalse(os.path.exists(f"/tmp/.X{said[1]}-lock"), "Xvfb was left running")
                deadline = time.monotonic() + 30
                while left_behind() and time.monotonic() < deadline:
                    time.sleep(0.1)
                self.assertEqual(left_behind(), [])


if __name__ == "__main__":
    unittest.main()
