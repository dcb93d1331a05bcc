"""How long a review is on the screen before its Approve arms: from the first capture of the window
(every 20 ms, from this process) in which the review covers the market page to the first that shows Approve
enabled; quiet, then beside two CPU-bound processes per core. No input comes meanwhile, since any
would start the delay again; once armed, one click approves. Target: 1.0 to 1.3 s in both. Run
from the repository root:

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.popover.popover_bench [rounds]
"""
import statistics
import sys
import time

from tests.e2e.harness.cpu_load import CpuLoad
from tests.e2e.harness.frame_watch import FrameWatch, accent_signature, share_shown
from tests.e2e.harness.pixels import near
from tests.e2e.harness.transactions import ACCOUNT, TransactionRun, message
from tests.e2e.harness.xtest import XTestPointer

SHOWS = 0.5
ROW_MARGIN = 30
GRID = 16


def one_round(run, watch, pointer, approve_at, market_ink, button_ink, tag):
    """One review watched until its Approve arms, then approved; gives the time from its first frame
    on the screen to its enabled Approve on the screen."""
    watch.frames = []
    run.send(tag, "personal_sign", [message("bench review"), ACCOUNT])
    deadline = time.monotonic() + 120
    while share_shown(watch.capture(), button_ink) < SHOWS:
        if time.monotonic() > deadline:
            raise AssertionError(f"{tag}: Approve not armed within 120 s")
    armed = watch.frames[-1].at
    on_screen = next(f.at for f in watch.frames if share_shown(f, market_ink) < SHOWS)
    pointer.click(run.window, *approve_at)
    outcome = run.outcome(tag)
    assert "value" in outcome, outcome
    run.wait_for_popover(shown=False)
    return armed - on_screen


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 8
    with TransactionRun("popover-bench") as run:
        run.start()
        market = run.image()
        run.send("reference", "personal_sign", [message("bench review"), ACCOUNT])
        approve_at = run.wait_until_approvable()
        run.wait_for_repaint(None)
        armed = run.image()
        # The market page as it shows with no popover over it: the review's first frame covers it.
        market_ink = [(x, y, market.pixel(x, y)) for y in range(0, market.height, GRID)
                      for x in range(0, market.width, GRID)]
        # Approve's own accent, where the market page has none.
        button_ink = [point for point in accent_signature(armed)
                      if abs(point[1] - approve_at[1]) < ROW_MARGIN and not near(market.pixel(*point[:2]), point[2], 24)]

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
                        results.append(one_round(run, watch, pointer, approve_at, market_ink, button_ink, f"{name}-{i}"))
                else:
                    results.append(one_round(run, watch, pointer, approve_at, market_ink, button_ink, f"{name}-{i}"))
                print(f"{name} round {i}: {results[-1]:.3f} s", flush=True)
            print(f"{name}: review on screen to Approve armed on screen: median {statistics.median(results):.3f} s, "
                  f"min {min(results):.3f} s, max {max(results):.3f} s (target 1.0 to 1.3 s)", flush=True)
        watch.close()
        pointer.close()


if __name__ == "__main__":
    main()
