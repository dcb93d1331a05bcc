"""The wallet's first open, step by step, in one run:

- fresh profile: the market's first `quill_openWallet` of a new home (no wallet stored) to the
  home dialog on screen;
- returning user: a later start of a home with a connected phrase wallet, whose profile sheet
  lists 100 sealed packs that the pool quotes, to the dialog on screen, and on to the sheet
  settled (the last change of the window's pixels);

each split into: the market's request, the wallet page's first command (its document loaded and
its script started), its `wallet_ready`, its `wallet_visible`, and the first image of the window in
which the dialog covers the market page; the last step is the view's first composited frame. The load average is printed with the figures: the
machine is shared.

Run from the repository root (the test build, as root):

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.wallet.first_open_bench
"""
import ctypes
import hashlib
import json
import os
import statistics
import time

from bench.wallet.wallet_bench import PixelProbe, market_command, wait_for
from tests.e2e.harness import contracts
from tests.e2e.harness.keyring import store_item
from tests.e2e.harness.pixels import near
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import hosts
from tests.e2e.harness.trade_stack import TradeRun
from tests.e2e.harness.transactions import ACCOUNT, PHRASE
from tests.e2e.harness.wallet import MARKET_GREEN, WalletRun

PACKS = 100
FRESH = 2
RETURNS = 3
# The window holding still this long after its last change counts as settled.
STILL_S = 3.0
CORS = {"Access-Control-Allow-Origin": "*"}
BASE = f"/api/quillmarket2/runtime/{contracts.RUNTIME_ID}"
QUERY = f"?owner={ACCOUNT}&limit=100"


def answer(value):
    return Route(json.dumps(value), "application/json", 200, CORS)


def hundred_pack_routes():
    ids = [str(n + 1) for n in range(PACKS)]
    batch = "%2C".join(ids)
    return {
        f"/quill/account-identity/profiles/{ACCOUNT}": answer({"profile": {"address": ACCOUNT, "username": "bench"}}),
        "/utils/eth-to-usd": answer({"usd": "2000"}),
        "/api/quillmarket2/runtime/versions": answer({"versions": [
            {"id": contracts.RUNTIME_ID, "chainId": 4663, "market": contracts.address("market"), "retired": False}]}),
        f"{BASE}/claims{QUERY}": answer({"items": [], "next": None}),
        f"{BASE}/nfts{QUERY}": answer({"items": [], "next": None}),
        f"{BASE}/sealed{QUERY}": answer({"items": [{"dropId": i, "balance": "1"} for i in ids], "next": None}),
        f"{BASE}/markets/batch?ids={batch}": answer(
            {"markets": [{"id": i, "token": "0x" + "ab" * 18 + f"{int(i):04x}"} for i in ids]}),
    }


class FrameProbe(PixelProbe):
    """A digest of the whole window's pixels, read straight from the X server."""

    def __init__(self, display, window, width, height):
        super().__init__(display, window)
        self.width, self.height = width, height
        self.x11.XDestroyImage.argtypes = [ctypes.c_void_p]

    def digest(self):
        image = self.x11.XGetImage(self.display, self.window, 0, 0, self.width, self.height, 0xFFFFFFFF, 2)
        # XImage: width, height, xoffset, format, data (char*) ...; bytes_per_line sits further in.
        data = ctypes.cast(image, ctypes.POINTER(ctypes.c_void_p))[2]
        digest = hashlib.blake2b(ctypes.string_at(data, self.width * self.height * 4)).digest()
        self.x11.XDestroyImage(image)
        return digest


def settle_after(probe, since):
    """Waits until the window held still for STILL_S; gives its last change in ms after `since`."""
    last, changed = probe.digest(), time.monotonic()
    limit = changed + 120
    while time.monotonic() - changed < STILL_S and time.monotonic() < limit:
        now = probe.digest()
        if now != last:
            last, changed = now, time.monotonic()
    return (changed - since) * 1000


def first_open(run, settle):
    """Starts the program and opens the wallet: the steps in ms from the market's request, and with
    `settle`, the sheet's settling after the dialog was on screen."""
    run.start(registered=False)
    image = run.image()
    probe = FrameProbe(run.desktop.display, run.window, image.width, image.height)
    middle = (image.width // 2, image.height // 2)
    wait_for(lambda: near(probe.rgb(*middle), MARKET_GREEN), "market page painted")
    before = len(run.commands())
    run.send("open", "quill_openWallet")
    covered = wait_for(lambda: time.monotonic() if not near(probe.rgb(*middle), MARKET_GREEN) else None,
                       "the dialog on screen")
    settled = settle_after(probe, covered) if settle else None
    sent = market_command(run, before, "quill_openWallet")["received_us"]
    page = run.wallet_commands()

    def at(name, args=None):
        found = next(c for c in page if c["command"] == name and (args is None or c["args"] == args))
        return (found["received_us"] - sent) / 1000
    steps = {"page's first command": (page[0]["received_us"] - sent) / 1000, "wallet_ready": at("wallet_ready"),
             "wallet_visible": at("wallet_visible", {"visible": True}), "on screen": covered * 1000 - sent / 1000}
    steps["of which the first frame (wallet_visible to on screen)"] = steps["on screen"] - steps["wallet_visible"]
    run.keys("Escape")
    run.outcome("open")
    run.wait_for_popover(shown=False)
    run.stop()
    return steps, settled


def summary(samples):
    steps = samples[0][0].keys()
    return "; ".join(f"{step} {statistics.median(s[step] for s, _ in samples):.0f}" for step in steps)


class ReturningRun(TradeRun):
    """The test market with anvil's first account stored and connected."""

    def set_up(self, started):
        super().set_up(started)
        store_item(self.desktop, "quillmarket.wallet.v1", json.dumps({"kind": "mnemonic", "value": PHRASE}))
        store_item(self.desktop, "quillmarket.wallet.active.v1", "1")


def say(text):
    print(text, flush=True)


def main():
    say(f"load average at the start: {os.getloadavg()}")
    fresh = []
    for n in range(FRESH):
        with WalletRun(f"first-open-fresh-{n}") as run:
            fresh.append(first_open(run, settle=False))
    say(f"fresh profile, ms from the market's request (medians of {FRESH}): {summary(fresh)}")
    with ReturningRun("first-open-returning") as run, HttpsServer(hosts()["API_HOST"], hundred_pack_routes()):
        returning = [first_open(run, settle=True) for _ in range(RETURNS)]
    say(f"returning user, ms from the market's request (medians of {RETURNS}): {summary(returning)}")
    say(f"the sheet of {PACKS} sealed packs settled, ms after the dialog was on screen: "
        + ", ".join(f"{s:.0f}" for _, s in returning))
    say(f"load average at the end: {os.getloadavg()}")


if __name__ == "__main__":
    main()
