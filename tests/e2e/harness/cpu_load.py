"""CPU-bound processes beside a test or a whole run, to see what a loaded machine does to it.

As a module: `python3 -m tests.e2e.harness.cpu_load [--per-core N] -- command ...` runs the command
beside N busy processes per core (2 unless told) and ends them when it ends, with its status."""
import argparse
import contextlib
import os
import signal
import subprocess
import sys

BUSY_LOOP = "while True: pass"


class CpuLoad:
    """`per_core` busy processes for every core, started on entry and ended on exit."""

    def __init__(self, per_core=2):
        self.count = per_core * (os.cpu_count() or 1)
        self.processes = []

    def __enter__(self):
        try:
            for _ in range(self.count):
                self.processes.append(subprocess.Popen(
                    [sys.executable, "-c", BUSY_LOOP], stdin=subprocess.DEVNULL,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in self.processes:
            process.kill()
        for process in self.processes:
            process.wait()
        self.processes = []


@contextlib.contextmanager
def ahead_of_load(nice=-10):
    """The calling thread runs ahead of the load while inside: it plays the user's eyes and hands,
    which no load on the machine slows."""
    before = os.getpriority(os.PRIO_PROCESS, 0)
    os.setpriority(os.PRIO_PROCESS, 0, nice)
    try:
        yield
    finally:
        os.setpriority(os.PRIO_PROCESS, 0, before)


def main():
    parser = argparse.ArgumentParser(description="Runs a command beside CPU-bound processes.")
    parser.add_argument("--per-core", type=int, default=2)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command to run")
    with CpuLoad(args.per_core):
        process = subprocess.Popen(command)
        # A terminal's interrupt reaches the command, which ends; the load ends after it.
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        return process.wait()


if __name__ == "__main__":
    sys.exit(main())
