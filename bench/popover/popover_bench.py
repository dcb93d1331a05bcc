"""How long a review is on the screen before its Approve can be used: from the first capture of the
window (every 20 ms, from this process) that shows the review's text to the click that approved it,
clicked every 50 ms from this process through XTest once the review shows (at the latest the last
click sent before the approval's context read); quiet, then beside two CPU-bound processes per
core. Target: 1.0 to 1.3 s in both. Run from the repository root:

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.popover.popover_bench [rounds]
"""
import statistics
import sys
import time

from tests.e2e.harness.cpu_load import CpuLoad
from tests.e2e.harness.frame_watch import FrameWatch, share_shown, signature
from tests.e2e.harness.transactions import ACCOUNT, TransactionRun
from tests.e2e.harness.xtest import XTestPointer

SHOWS = 0.5
CLICK_INTERVAL = 0.05


def message(text):
    return "0x" + text.encode().hex()


def one_round(run, watch, pointer, approve_at, review_ink, tag):
    """One review clicked at until approved; gives the time from its text on the screen to the
    approving click."""
    watch.frames = []
    mark = len(run.wallet_commands("wallet_visible"))
    run.send(tag, "personal_sign", [message("bench review"), ACCOUNT])
    clicks = []
    deadline = time.monotonic() + 120
    while not run.arrived(tag):
        if time.monotonic() > deadline:
            raise AssertionError(f"{tag}: not approved within 120 s")
        frame = watch.capture()
        if share_shown(frame, review_ink) >= SHOWS:
            pointer.click(run.window, *approve_at)
            clicks.append(time.monotonic())
        time.sleep(CLICK_INTERVAL)
    outcome = run.outcome(tag)
    assert "value" in outcome, outcome
    run.wait_for_popover(shown=False)
    on_screen = next(f.at for f in watch.frames if share_shown(f, review_ink) >= SHOWS)
    shown_us = next(c["received_us"] for c in run.wallet_commands("wallet_visible")[mark:] if c["args"] == {"visible": True})
    read = next(c["received_us"] for c in run.wallet_commands("wallet_context") if c["received_us"] > shown_us) / 1e6
    counted = max(c for c in clicks if c <= read)
    return counted - on_screen


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 8
    with TransactionRun("popover-bench") as run:
        run.start()
        market = run.image()
        run.send("reference", "personal_sign", [message("bench review"), ACCOUNT])
        approve_at = run.wait_until_approvable()
        run.wait_for_repaint(None)
        review_ink = signature(run.image(), market)
        run.click_at(*approve_at)
        run.outcome("reference")
        run.wait_for_popover(shown=False)
        pointer = XTestPointer(run.desktop.display)
        watch = FrameWatch(run.desktop, run.window)
        for name, load in (("quiet", 0), ("beside 2 CPU-bound processes per core", 2)):
            results = []
            for i in range(rounds):
                if load:
                    with CpuLoad(load):
                        results.append(one_round(run, watch, pointer, approve_at, review_ink, f"{name}-{i}"))
                else:
                    results.append(one_round(run, watch, pointer, approve_at, review_ink, f"{name}-{i}"))
                print(f"{name} round {i}: {results[-1]:.3f} s", flush=True)
            print(f"{name}: review on screen to the approving click: median {statistics.median(results):.3f} s, "
                  f"min {min(results):.3f} s, max {max(results):.3f} s (target 1.0 to 1.3 s)", flush=True)
        watch.close()
        pointer.close()


if __name__ == "__main__":
    main()
