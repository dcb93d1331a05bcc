"""The end of the end-to-end stage: no process that a finished run of this build tree's modules
started is still running. Each run (tests/e2e/run_isolated.sh) marks everything below it with
QUILL_E2E_RUN, its own pid and arguments, which daemons that leave their parent keep; a process so
marked whose run has ended was left running. Those found are named, then ended, so that the next
stage starts on a clean machine."""
import os
import signal
import sys
import time

from tests.e2e.harness.processes import command_line, environment, live_processes

# A finished run's bus and the services it started end a moment after the run itself.
SETTLE_SECONDS = 30


def run_of(pid):
    """The run that started the process, if it is one of this build tree's."""
    started = environment(pid)
    if started.get("QUILL_BUILD_DIR") != os.environ["QUILL_BUILD_DIR"]:
        return None
    return started.get("QUILL_E2E_RUN")


def run_ended(run):
    root = int(run.split(" ", 1)[0])
    return environment(root).get("QUILL_E2E_RUN") != run


def left_running():
    """pid to run of every live process of an ended run."""
    found = {}
    for pid in live_processes():
        run = run_of(pid)
        if run is not None and run_ended(run):
            found[pid] = run
    return found


def end(pids):
    """Asks each to end, as its run should have, and kills those still there after a few seconds."""
    for ending in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            try:
                os.kill(pid, ending)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and set(pids) & set(live_processes()):
            time.sleep(0.1)


def main():
    deadline = time.monotonic() + SETTLE_SECONDS
    found = left_running()
    while found and time.monotonic() < deadline:
        time.sleep(0.2)
        found = left_running()
    if not found:
        print("nothing left running")
        return 0
    lines = [f"  pid {pid}: {command_line(pid)}\n    left by the run {run}" for pid, run in sorted(found.items())]
    print(f"{len(found)} processes of finished runs still running after {SETTLE_SECONDS} s:", *lines, sep="\n")
    end(found)
    return 1


if __name__ == "__main__":
    sys.exit(main())
