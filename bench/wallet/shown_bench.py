"""The wallet while it is shown and after, for a returning user whose profile sheet lists 100 sealed
packs (first_open_bench's stack):

- warm open: the market's `quill_openWallet` (as the shell received it) to the first image of the
  window in which the dialog covers the market page, for every open after the program's first;
- the profile sheet settled: from that image to the last change of the window's pixels;
- memory: the PSS of all the program's processes with the wallet page loaded and never shown,
  with the dialog shown (settled), and 10 s after it hid, each process named; against WebKitGTK's
  MiniBrowser on the same market page; and the CPU each process used over those 10 s;
- a long review's scroll: the gaps between the window's changes while the mouse wheel turns over
  its detail box.

Run from the repository root (the test build, as root); extra environment for the program only,
to try WebKit's switches against the same build, as NAME=VALUE arguments:

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.wallet.shown_bench [NAME=VALUE ...]
"""
import os
import statistics
import subprocess
import sys
import time

from bench.wallet.first_open_bench import FrameProbe, ReturningRun, hundred_pack_routes, settle_after
from bench.wallet.wallet_bench import market_command, wait_for, wallet_command
from tests.e2e.harness.pixels import near
from tests.e2e.harness.servers import HttpsServer
from tests.e2e.harness.stack_files import hosts
from tests.e2e.harness.transactions import ACCOUNT
from tests.e2e.harness.wallet import MARKET_GREEN
from tests.e2e.harness.xtest import XTestPointer

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
OPENS = 8
HIDDEN_S = 10
BROWSER_SETTLE_S = 10
WHEEL_TURNS = 40
LONG_MESSAGE = "\n".join(f"Line {n} of a long message that the review shows in its detail box." for n in range(400))


def descendants(root):
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        found.append(pid)
        queue.extend(child for child, parent in parents.items() if parent == pid)
    return sorted(found)


def pss(root):
    """(total MiB, [(name, MiB, anonymous MiB)]) of the process and all its descendants."""
    rows = []
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/comm") as comm:
                name = comm.read().strip()
            fields = {}
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    parts = line.split()
                    if len(parts) >= 2 and parts[1].isdigit():
                        fields[parts[0].rstrip(":")] = int(parts[1]) / 1024
        except OSError:
            continue
        rows.append((f"{name}[{pid}]", fields.get("Pss", 0), fields.get("Pss_Anon", 0)))
    return sum(r[1] for r in rows), rows


def cpu_seconds(root):
    """{name: user and system CPU seconds so far} of the process and all its descendants."""
    ticks = os.sysconf("SC_CLK_TCK")
    used = {}
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                name, rest = stat.read().rsplit(")", 1)
            fields = rest.split()
            used[f"{name.split('(', 1)[1]}[{pid}]"] = (int(fields[11]) + int(fields[12])) / ticks
        except OSError:
            continue
    return used


def say_idle_cpu(root, seconds):
    before = cpu_seconds(root)
    time.sleep(seconds)
    after = cpu_seconds(root)
    print(f"CPU over {seconds} s idle with the wallet hidden: "
          + ", ".join(f"{name} {(after[name] - before.get(name, 0)) / seconds:.1%}" for name in after), flush=True)


def say_pss(what, measured, baseline=None):
    total, rows = measured
    ratio = f" ({total / baseline:.2f}x MiniBrowser)" if baseline else ""
    print(f"PSS, {what}: {total:.0f} MiB{ratio}: " + ", ".join(f"{n} {p:.0f} (anon {a:.0f})" for n, p, a in rows),
          flush=True)


def open_wallet(run, probe, tag):
    """Opens the home dialog; gives ms to the dialog on screen, ms from there to settled, and ms to the
    page's wallet_visible."""
    middle = (probe.width // 2, probe.height // 2)
    before = len(run.commands())
    run.send(tag, "quill_openWallet")
    covered = wait_for(lambda: time.monotonic() if not near(probe.rgb(*middle), MARKET_GREEN) else None,
                       "the dialog on screen")
    settled = settle_after(probe, covered)
    sent = market_command(run, before, "quill_openWallet")["received_us"]
    visible = wallet_command(run, before, "wallet_visible", {"visible": True})["received_us"]
    return covered * 1000 - sent / 1000, settled, (visible - sent) / 1000


def close(run, tag):
    run.keys("Escape")
    run.outcome(tag)
    run.wait_for_popover(shown=False)


def scroll_gaps(run, probe):
    """Turns the wheel over a long review's detail box; gives the gaps between window changes, ms."""
    run.send("long", "personal_sign", ["0x" + LONG_MESSAGE.encode().hex(), ACCOUNT])
    run.wait_for_popover(shown=True)
    settle_after(probe, time.monotonic())
    pointer = XTestPointer(run.desktop.display)
    # The detail box fills the dialog's middle.
    middle = (probe.width // 2, probe.height // 2)
    changes, last = [], probe.digest()
    for _ in range(WHEEL_TURNS):
        pointer.wheel(run.window, *middle)
        turned = time.monotonic()
        while time.monotonic() - turned < 0.25:
            now = probe.digest()
            if now != last:
                last = now
                changes.append(time.monotonic())
    pointer.close()
    close(run, "long")
    return [(b - a) * 1000 for a, b in zip(changes, changes[1:])]


def browser_pss(desktop):
    url = f"https://{hosts()['MARKET_HOST']}/market"
    browser = subprocess.Popen([MINIBROWSER, "--ignore-tls-errors", url], env=desktop.env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(BROWSER_SETTLE_S)
        return pss(browser.pid)
    finally:
        browser.terminate()
        browser.wait(timeout=20)


def main():
    extra_env = dict(arg.split("=", 1) for arg in sys.argv[1:])
    print(f"load average at the start: {os.getloadavg()}; the program's extra environment: {extra_env}", flush=True)
    with ReturningRun("shown-bench") as run, HttpsServer(hosts()["API_HOST"], hundred_pack_routes()):
        browser = browser_pss(run.desktop)
        say_pss("MiniBrowser on the market page", browser)
        run.start(**extra_env)
        image = run.image()
        probe = FrameProbe(run.desktop.display, run.window, image.width, image.height)
        time.sleep(HIDDEN_S)
        say_pss("the wallet page loaded, never shown", pss(run.process.pid), browser[0])
        first, first_settled, first_visible = open_wallet(run, probe, "first")
        print(f"first open: {first:.0f} ms to the dialog on screen ({first_visible:.0f} to the page's wallet_visible), "
              f"settled {first_settled:.0f} ms after", flush=True)
        say_pss("the dialog shown", pss(run.process.pid), browser[0])
        close(run, "first")
        say_idle_cpu(run.process.pid, HIDDEN_S)
        say_pss(f"{HIDDEN_S} s after the dialog hid", pss(run.process.pid), browser[0])
        opens = []
        for n in range(OPENS):
            opens.append(open_wallet(run, probe, f"warm-{n}"))
            close(run, f"warm-{n}")
            time.sleep(0.5)
        on_screen, settled, visible = zip(*opens)
        print(f"later opens, quill_openWallet to the dialog on screen: median {statistics.median(on_screen):.0f} ms "
              f"({min(on_screen):.0f}-{max(on_screen):.0f}, n {OPENS}), to the page's wallet_visible "
              f"{statistics.median(visible):.0f} ms; the sheet settled after it: median "
              f"{statistics.median(settled):.0f} ms ({min(settled):.0f}-{max(settled):.0f})", flush=True)
        say_pss(f"after {OPENS} more opens", pss(run.process.pid), browser[0])
        gaps = scroll_gaps(run, probe)
        if gaps:
            print(f"long review's scroll: {len(gaps) + 1} changes, gaps median {statistics.median(gaps):.0f} ms "
                  f"({min(gaps):.0f}-{max(gaps):.0f}), {1000 / statistics.median(gaps):.1f} frames a second", flush=True)
        run.stop()
    print(f"load average at the end: {os.getloadavg()}", flush=True)


if __name__ == "__main__":
    main()
