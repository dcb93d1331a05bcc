"""The profile sheet of the real wallet page, with the market's web API on its test host, a signed
runtime manifest on the CDN host and anvil as the chain, whose pool contract quotes sealed packs:
cash, identity, holdings and the portfolio value; each failing endpoint's own notice while the
rest loads; closing the sheet ends its load. What the sheet shows is read as a screen reader
reads it (AT-SPI), and its controls are clicked where that places them."""
import json
import select
import ssl
import struct
import threading
import time
import unittest
import zlib

from tests.e2e.harness import contracts
from tests.e2e.harness.accessibility import click_control, screen_lines, start_accessibility_bus
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import hosts
from tests.e2e.harness.trade_stack import TradeRun
from tests.e2e.harness.wallet import CANCELLED

# anvil's second account.
KEY = "0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d"
ADDRESS = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8"
ETH = 10 ** 18
TOKEN = "0x" + "ab" * 18 + "0102"
# 2 ETH for a balance of two packs, each quoted as 100,000 tokens of 18 decimals.
POOL_PRICE = 2 * ETH // 200_000
QUOTE_SELL = contracts.compiled()["contracts"]["pool"]["selectors"]["quoteSell(address,uint256)"]
BASE = f"/api/quillmarket2/runtime/{contracts.RUNTIME_ID}"
QUERY = f"?owner={ADDRESS}&limit=100"
PICTURE = "/quill/pictures/alice.png"

NOTICE_IDENTITY = "Profile identity unavailable."
NOTICE_PRICE = "USD estimate unavailable; ETH amounts remain authoritative."
NOTICE_INVENTORY = "Portfolio is still synchronizing. Refresh to try again."
# The wallet page is another origin than the API's.
CORS = {"Access-Control-Allow-Origin": "*"}


def answer(value, status=200):
    return Route(json.dumps(value), "application/json", status, CORS)


def png(colour=(200, 120, 40), size=8):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(colour) * size for _ in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def good_routes():
    """A named account with a picture, two pages of cards, a collected card and two sealed packs."""
    return {
        f"/quill/account-identity/profiles/{ADDRESS}": answer(
            {"profile": {"address": ADDRESS.lower(), "username": "alice_b", "avatarUrl": PICTURE}}),
        PICTURE: Route(png(), "image/png", headers=CORS),
        "/utils/eth-to-usd": answer({"usd": "2000"}),
        "/api/quillmarket2/runtime/versions": answer({"versions": [
            {"id": contracts.RUNTIME_ID, "chainId": 4663, "market": contracts.address("market"), "retired": False},
            {"id": "retired-1", "chainId": 4663, "market": "0x" + "11" * 20, "retired": True}]}),
        f"{BASE}/claims{QUERY}": answer({"items": [
            {"id": "1", "state": "revealed", "payout": str(ETH // 2), "metadata": {"name": "Ember Fox"}}],
            "next": "page-2"}),
        f"{BASE}/claims{QUERY}&before=page-2": answer({"items": [{"id": "2", "state": "pending"}], "next": None}),
        f"{BASE}/nfts{QUERY}": answer({"items": [{"id": "9"}], "next": None}),
        f"{BASE}/sealed{QUERY}": answer({"items": [{"dropId": "7", "balance": "2"}], "next": None}),
        f"{BASE}/markets/batch?ids=7": answer({"markets": [{"id": "7", "token": TOKEN}]}),
    }


class HeldRoute:
    """Holds its request until released (then answers `then`) or until the page closes the
    connection, which it records."""

    def __init__(self, then):
        self.then = then
        self.arrived = threading.Event()
        self.dropped = threading.Event()
        self.released = threading.Event()

    def serve(self, handler):
        self.arrived.set()
        connection = handler.connection
        while not self.released.is_set():
            if select.select([connection], [], [], 0.1)[0]:
                # The request was read whole; anything more is the page going away.
                try:
                    more = connection.recv(1)
                except (OSError, ssl.SSLError):
                    more = b""
                if not more:
                    self.dropped.set()
                    handler.close_connection = True
                    return
        try:
            handler._send(self.then.status, self.then.body, self.then.content_type, self.then.headers)
        except OSError:
            # The page went away meanwhile.
            self.dropped.set()


class Profile(unittest.TestCase):
    def lines(self):
        return screen_lines(self.run_.desktop)

    def wait_for_texts(self, *wanted, absent=(), timeout=120):
        """Waits until some line shows each text of `wanted` and none shows one of `absent`; gives
        the lines."""
        seen = []

        def shown():
            seen[:] = self.lines()
            return all(any(w in line for line in seen) for w in wanted) and not any(
                a in line for a in absent for line in seen)
        try:
            self.run_.desktop.wait_until(shown, f"showing {wanted}", timeout)
        except AssertionError:
            self.run_.shot("timed-out")
            raise AssertionError(f"the program did not show {wanted} (without {absent}); it shows {seen}")
        return seen

    def click(self, text):
        click_control(self.run_.desktop, text)

    def refresh(self, routes, *wanted, absent=()):
        self.api.routes.clear()
        self.api.routes.update(routes)
        self.click("REFRESH")
        return self.wait_for_texts(*wanted, absent=absent)

    def quotes(self):
        """The pool calls the chain has seen (quoteSell's selector)."""
        return [call for call in self.run_.chain.calls() if QUOTE_SELL in json.dumps(call)]

    def batches(self):
        return sum(1 for _, path in self.api.requests if "/markets/batch" in path)

    def error_line(self, lines):
        return next(line for line in lines if "unavailable" in line or "synchroniz" in line)

    def import_key(self, run):
        run.send("connect", "eth_requestAccounts")
        run.wait_for_screen(0)
        run.wait_for_popover()
        drawn, before = run.screens_drawn(), run.image()
        run.press_when_approvable("Tab", "Tab", "Return")  # past "Create wallet" to "Import wallet"
        run.wait_for_screen(drawn, protected=True, since=before)
        run.type(KEY)
        run.keys("Tab", "Return")
        self.assertEqual(run.outcome("connect")["value"], [ADDRESS])
        run.wait_for_popover(shown=False)

    def test_profile_sheet_over_the_web_api_and_the_pool(self):
        routes = good_routes()
        with TradeRun("profile") as run, HttpsServer(hosts()["API_HOST"], routes) as api:
            self.run_, self.api = run, api
            contracts.set_pool_price(run.chain, TOKEN, POOL_PRICE)
            run.chain.rpc("anvil_setBalance", [ADDRESS, hex(3 * ETH // 2)])
            start_accessibility_bus(run.desktop)
            run.start()
            self.import_key(run)

            # The sheet: cash, identity and the value of two cards and two packs quoted by the pool.
            run.send("open", "quill_openWallet")
            run.wait_for_popover()
            texts = self.wait_for_texts("$3,000.00", "1.5 ETH · $2,000 / ETH", "@alice_b", "$5,000.00",
                                        absent=("LOADING…",))
            self.assertIn("CONNECTED", texts)
            self.assertIn("0x7099…79C8", texts)
            self.assertIn("4", texts)
            self.assertFalse(any("unavailable" in text for text in texts), texts)
            requests = [path for _, path in api.requests]
            self.assertIn(f"{BASE}/claims{QUERY}&before=page-2", requests)
            self.assertIn(PICTURE, requests)
            self.assertFalse(any("retired-1" in path for path in requests), requests)
            self.assertEqual(len(self.quotes()), 1)
            # quoteSell(token, 2 packs at 100,000 tokens of 18 decimals) on the manifest's pool.
            call = self.quotes()[0]["params"][0]
            self.assertEqual(call["to"], contracts.address("pool"))
            self.assertEqual(call["data"], QUOTE_SELL + TOKEN[2:].rjust(64, "0") + f"{2 * 10 ** 23:064x}")
            run.shot("tab-wallet")

            self.click("PORTFOLIO")
            texts = self.wait_for_texts("Ember Fox", "2 SEALED", "4 HOLDINGS · 2.5 ETH · USD ESTIMATE")
            for row in ("Ember Fox", "Card #2", "Collected card #9", "Sealed pack #7", "$1,000.00", "$4,000.00",
                        "UNPRICED", "1 CARD", "1 NFT"):
                self.assertIn(row, texts)
            run.shot("tab-portfolio")
            self.click("ACCOUNT")
            self.wait_for_texts("EDIT NAME AND PHOTO ON THE WEB →", "LOCAL WALLET · CONNECTED · ROBINHOOD CHAIN")
            run.shot("tab-account")
            self.click("WALLET")
            self.wait_for_texts("HOW TO FUND")

            # Each failing endpoint gives its own notice; the rest still loads.
            failing = good_routes()
            failing[f"/quill/account-identity/profiles/{ADDRESS}"] = answer({}, status=503)
            failing["/utils/eth-to-usd"] = Route('{"usd":"' + "1" * 2_000_001 + '"}', "application/json",
                                                 headers=CORS)
            texts = self.refresh(failing, NOTICE_IDENTITY, NOTICE_PRICE, "1.5 ETH", "2.5 ETH",
                                 absent=("@alice_b", "$3,000.00"))
            # Joined in the order in which they failed.
            self.assertIn(self.error_line(texts), (f"{NOTICE_IDENTITY} {NOTICE_PRICE}", f"{NOTICE_PRICE} {NOTICE_IDENTITY}"))
            self.assertIn("RETRY", texts)
            run.shot("failing-identity-price")

            for name, change in (
                    ("cursor-repeats", {f"{BASE}/claims{QUERY}&before=page-2": answer(
                        {"items": [], "next": "page-2"})}),
                    ("page-over-100", {f"{BASE}/nfts{QUERY}": answer(
                        {"items": [{"id": str(n)} for n in range(101)], "next": None})}),
                    ("server-error", {f"{BASE}/sealed{QUERY}": answer({}, status=500)})):
                with self.subTest(name):
                    # From a sheet without notices, so that what is waited for is this load's.
                    self.refresh(good_routes(), "$5,000.00", absent=("LOADING…", NOTICE_INVENTORY))
                    texts = self.refresh({**good_routes(), **change}, NOTICE_INVENTORY, "$3,000.00", "@alice_b",
                                         absent=("LOADING…", "$5,000.00"))
                    self.assertEqual(self.error_line(texts), NOTICE_INVENTORY)

            # An answer that takes more than 10 s: the rest loads at once, its notice comes later.
            self.refresh(good_routes(), "$5,000.00", absent=("LOADING…", NOTICE_INVENTORY))
            slow = HeldRoute(answer({"items": [], "next": None}))
            started = time.monotonic()
            self.api.routes[f"{BASE}/nfts{QUERY}"] = slow
            self.click("REFRESH")
            self.assertTrue(slow.arrived.wait(60))
            self.wait_for_texts(NOTICE_INVENTORY, absent=("LOADING…",))
            self.assertGreaterEqual(time.monotonic() - started, 10)
            run.desktop.wait_until(slow.dropped.is_set, "the page dropping the slow request")
            run.shot("slow-inventory")

            # Closing the sheet ends its load: the held list's late answer takes it no further. A new
            # sheet loads again; once it shows its total, a closed load going on would have asked for
            # its pack's market and quote too.
            self.refresh(good_routes(), "$5,000.00", absent=("LOADING…",))
            sealed = f"{BASE}/sealed{QUERY}"
            held = HeldRoute(self.api.routes[sealed])
            self.api.routes[sealed] = held
            batches, quotes = self.batches(), len(self.quotes())
            self.click("REFRESH")
            self.assertTrue(held.arrived.wait(60))
            run.keys("Escape")
            self.assertEqual(run.outcome("open")["error"], CANCELLED)
            held.released.set()
            self.api.routes[sealed] = held.then
            run.send("again", "quill_openWallet")
            run.wait_for_popover()
            self.wait_for_texts("$5,000.00", absent=("LOADING…",))
            self.assertEqual(self.batches(), batches + 1)
            self.assertEqual(len(self.quotes()), quotes + 1)
            run.keys("Escape")
            self.assertEqual(run.outcome("again")["error"]["code"], 4001)

if __name__ == "__main__":
    unittest.main()
