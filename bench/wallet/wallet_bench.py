"""The real wallet page's costs, in one run with the bare bridge round trip as the baseline:

- cold open: the market's first `eth_requestAccounts` (as the shell received it) to the first
  image of the window in which the home dialog covers the market page, on a fresh profile and for
  a returning user (a later start in the same home, a connected phrase wallet); with each, the
  page's start-up from its first command to `wallet_ready` (the vault read and the derivation
  included), and that start-up again beside 4 CPU-bound processes per core;
- warm open: `quill_openWallet` while the page is loaded, from the market's command to the wallet
  page's popover request (`wallet_visible`) and to its home screen being drawn (the screen's
  `wallet_protection`), on the test build's command log's monotonic clock;
  (with the connected wallet, so the home is its profile sheet);
- `eth_blockNumber` forwarded through the page to anvil, against the same call from node with
  viem on the same endpoint, and against a bare POST of it from the market page: WebKit's network
  stack opens a new connection for every POST, which node's kept-alive one does not;
- the size of wallet.js against all of viem bundled by esbuild.

Run from the repository root (the test build, as root):

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.wallet.wallet_bench
"""
import contextlib
import ctypes
import json
import os
import statistics
import subprocess
import sys
import time

from tests.e2e.harness.pixels import near
from tests.e2e.harness.stack_files import build_dir, hosts, stack_file
from tests.e2e.harness.wallet import MARKET_GREEN, WalletRun

HERE = os.path.dirname(os.path.abspath(__file__))
OPENS = 20
ROUNDS = 300
READS = 200
RETURNS = 5
LOADED_STARTS = 3
BUSY_PER_CORE = 4


class PixelProbe:
    """Reads one pixel of a window straight from the X server, far faster than a whole image."""

    def __init__(self, display, window):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetPixel.restype = ctypes.c_ulong
        self.x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        self.window = int(window)

    def rgb(self, x, y):
        image = self.x11.XGetImage(self.display, self.window, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        pixel = self.x11.XGetPixel(image, 0, 0)
        self.x11.XDestroyImage(image)
        return (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF


def market_command(run, after, method):
    return wait_for(lambda: next((c for c in run.commands()[after:] if c["view"] == "market"
                                  and c["command"] == "wallet_request" and c["args"]["method"] == method), None),
                    f"market's {method}")


def wallet_command(run, after, name, args):
    for command in run.commands()[after:]:
        if command["view"] == "wallet" and command["command"] == name and command["args"] == args:
            return command
    return None


def wait_for(condition, what, timeout=120):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.001)
    raise RuntimeError(f"no {what} within {timeout} s")


def cold_open(run):
    """Starts the program; gives the cold open and the page's start-up, in ms."""
    run.start(registered=False)
    image = run.image()
    probe = PixelProbe(run.desktop.display, run.window)
    middle = (image.width // 2, image.height // 2)
    wait_for(lambda: near(probe.rgb(*middle), MARKET_GREEN), "market page painted")
    before = len(run.commands())
    run.send("cold", "eth_requestAccounts")

    def covered_or_failed():
        if not near(probe.rgb(*middle), MARKET_GREEN):
            return time.monotonic()
        # On a loaded machine the page's start-up can outlast the broker's wait for it.
        run._take_outcomes()
        return run.outcomes.pop("cold", None)

    covered = wait_for(covered_or_failed, "home dialog")
    sent = market_command(run, before, "eth_requestAccounts")
    start_up = page_start_up(run)
    if isinstance(covered, dict):
        print(f"a cold open failed: {covered}", file=sys.stderr)
        return None, start_up
    close_dialog(run, "cold")
    return covered * 1000 - sent["received_us"] / 1000, start_up


def page_start_up(run):
    """The page's first command to its wallet_ready, in ms."""
    run.wait_for_command("wallet_ready", timeout=600)
    page = run.wallet_commands()
    ready = next(c for c in page if c["command"] == "wallet_ready")
    return (ready["received_us"] - page[0]["received_us"]) / 1000


def loaded_start_up(run):
    """A start whose page a read creates; under such a load the read may outlast the broker's wait."""
    run.start(registered=False)
    run.send("wake", "eth_accounts")
    start_up = page_start_up(run)
    run.outcome("wake", timeout=600)
    return start_up


@contextlib.contextmanager
def busy(per_core):
    """CPU-bound processes beside the program, `per_core` for each core."""
    spinners = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                for _ in range(per_core * os.cpu_count())]
    try:
        yield
    finally:
        for spinner in spinners:
            spinner.kill()
            spinner.wait()


def warm_open(run, tag):
    before = len(run.commands())
    run.send(tag, "quill_openWallet")
    visible = wait_for(lambda: wallet_command(run, before, "wallet_visible", {"visible": True}), "popover")
    drawn = wait_for(lambda: wallet_command(run, before, "wallet_protection", {"protected": False}), "home screen")
    sent = market_command(run, before, "quill_openWallet")["received_us"]
    close_dialog(run, tag)
    return (visible["received_us"] - sent) / 1000, (drawn["received_us"] - sent) / 1000


def close_dialog(run, tag):
    run.keys("Escape")
    outcome = run.outcome(tag)
    if outcome.get("error", {}).get("code") != 4001:
        raise RuntimeError(f"the dialog did not close as cancelled: {outcome}")
    run.wait_for_popover(shown=False)


def in_page(run, tag, method, rounds, params=()):
    run.requests.queue.put({"tag": tag, "method": method, "params": list(params), "rounds": rounds})
    return run.outcome(tag, timeout=600)["ms"]


def node(script, *args, **env):
    done = subprocess.run(["node", os.path.join(HERE, script), *args], capture_output=True, text=True,
                          timeout=600, env={**os.environ, **env})
    if done.returncode != 0:
        raise RuntimeError(f"{script} failed: {done.stderr}")
    return json.loads(done.stdout)


def starts(run, rounds, measure):
    measured = []
    for _ in range(rounds):
        measured.append(measure(run))
        run.stop()
    return measured


def say(text):
    # Each figure as soon as it is measured: a later step that fails under load loses none of them.
    print(text, flush=True)


def main():
    with open(os.path.join(HERE, "market.html")) as page:
        market_page = page.read()
    sizes = node("sizes.mjs", os.path.join(build_dir(), "dist", "wallet.js"))
    wallet, viem = sizes["wallet"], sizes["viem"]
    say(f"wallet.js: {wallet['raw']} bytes, {wallet['brotli']} brotli; all of viem ({viem['entries']} "
        f"entries): {viem['raw']} bytes, {viem['brotli']} brotli "
        f"({wallet['raw'] / viem['raw']:.0%} raw, {wallet['brotli'] / viem['brotli']:.0%} brotli)")
    with WalletRun("bench", market_page=market_page) as run:
        fresh = cold_open(run)
        say(f"cold open, fresh profile, eth_requestAccounts to the home dialog on screen: {fresh[0] or 0:.0f} ms; "
            f"the page's start-up, first command to wallet_ready: {fresh[1]:.0f} ms")
        run.create_wallet()
        warm = [warm_open(run, f"warm-{i}") for i in range(OPENS)]
        bare = in_page(run, "bare", "bench_round_trip", ROUNDS)
        to_visible = statistics.median(v for v, _ in warm)
        to_drawn = statistics.median(d for _, d in warm)
        say(f"bare bridge round trip: {bare * 1000:.0f} us (mean of {ROUNDS})")
        say(f"warm open, quill_openWallet to the popover's wallet_visible: {to_visible:.2f} ms "
            f"(median of {OPENS}), {to_visible / bare:.1f}x bare")
        say(f"warm open, quill_openWallet to the home screen drawn: {to_drawn:.2f} ms "
            f"(median of {OPENS}), {to_drawn / bare:.1f}x bare (target at most 20x)")
        forwarded = in_page(run, "forwarded", "eth_blockNumber", READS)
        chain_url = f"https://{hosts()['CHAIN_HOST']}/"
        page_post = in_page(run, "page-post", "bench_page_post", READS, params=[chain_url])
        direct = node("direct_read.mjs", chain_url, str(READS), NODE_EXTRA_CA_CERTS=stack_file("tls.crt"))
        say(f"eth_blockNumber through the page: {forwarded:.2f} ms, from node with viem: {direct:.2f} ms "
            f"(means of {READS}); {forwarded - direct:+.2f} ms")
        say(f"  a bare POST of it from the market page: {page_post:.2f} ms, so the bridge, the wallet page "
            f"and viem add {forwarded - page_post:+.2f} ms to what any page here pays for the request")
        run.stop()
        quiet = starts(run, RETURNS, cold_open)
        opened = [o for o, _ in quiet if o is not None]
        cold = statistics.median(opened) if opened else float("nan")
        say(f"cold open, returning user: {cold:.0f} ms ({len(quiet) - len(opened)} failed), the page's start-up "
            f"{statistics.median(s for _, s in quiet):.0f} ms "
            f"(medians of {len(quiet)}: {', '.join(f'{o or 0:.0f}/{s:.0f}' for o, s in quiet)})")
        with busy(BUSY_PER_CORE):
            loaded = starts(run, LOADED_STARTS, loaded_start_up)
        say(f"the page's start-up, returning user, beside {BUSY_PER_CORE} CPU-bound processes per core: "
            f"{statistics.median(loaded):.0f} ms (median of {len(loaded)}: {', '.join(f'{s:.0f}' for s in loaded)})")


if __name__ == "__main__":
    main()
