"""How the wallet dialog is drawn where the market's web API and the system hand it awkward input:
a profile of the longest values the web API may send stays inside the dialog on every tab, an
error shown before any screen looks like every other error, and the dialog's ground carries its
scan lines. Where it stays put: the profile's tab row keeps its place from tab to tab, a form's
buttons keep theirs when an error comes, and a long message's pager shows its ends. What it says while it works: the first frame of the home dialog
and a wallet being created. Where things lie is read as a screen reader reads it (AT-SPI, screen coordinates),
colours from images of the whole display (the same coordinates)."""
import json
import unittest

from tests.e2e.harness import contracts
from tests.e2e.harness.accessibility import screen_elements, screen_lines, start_accessibility_bus
from tests.e2e.harness.keyring import lock_keyring, store_item
from tests.e2e.harness.pixels import WindowImage, near, wait_for_image
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import hosts
from tests.e2e.harness.trade_stack import TradeRun
from tests.e2e.harness.transactions import ACCOUNT, PHRASE, TransactionRun
from tests.e2e.harness.wallet import WalletRun

CONTROL_ROLES = ("page tab", "push button", "button")
CORS = {"Access-Control-Allow-Origin": "*"}
BASE = f"/api/quillmarket2/runtime/{contracts.RUNTIME_ID}"
QUERY = f"?owner={ACCOUNT}&limit=100"
# The longest values the web API may send: an 80-character user name, a 160-character card name,
# 78-digit amounts, and the largest balance the chain can hold.
USERNAME = "a_very_long_market_username_" + "x" * 52
CARD_NAME = ("The Longest Card Name Ever Printed " * 5)[:160]
PAYOUT = "9" * 78
NFT_ID = "1" * 78
BALANCE = 2**256 - 1


def eth(wei):
    """An amount as the sheet writes it: every whole digit, the fraction cut to six."""
    whole, fraction = divmod(wei, 10**18)
    fraction = str(fraction).zfill(18)[:6].rstrip("0")
    return f"{whole}.{fraction} ETH" if fraction else f"{whole} ETH"


def usd(wei, rate=2000):
    """Dollars at the test's price, rounded half up to the cent: every digit."""
    cents = (wei * rate * 100 * 2 + 10**18) // (2 * 10**18)
    return f"${cents // 100:,}.{cents % 100:02d}"


# The brightest a disabled secondary button's label is drawn (--faint, #66666f); an enabled one is
# drawn in --paper (#f2f0ee).
DISABLED_LEVEL = 140
UNAVAILABLE = "The system wallet is unavailable. Unlock your credential store and try again."
HOT = (255, 46, 74)
# The content keeps this far from the dialog's sides (its padding, less a focus ring's reach);
# text there is any channel brighter than the dialog's own greys.
MARGIN = 12
TEXT_LEVEL = 120
# The dialog's ground and the scan line over it (rgba(0, 0, 0, 0.28) on #0e0e11).
GROUND = (14, 14, 17)
SCAN_LINE = (10, 10, 12)


def answer(value):
    return Route(json.dumps(value), "application/json", 200, CORS)


def long_value_routes():
    return {
        f"/quill/account-identity/profiles/{ACCOUNT}": answer(
            {"profile": {"address": ACCOUNT.lower(), "username": USERNAME}}),
        "/utils/eth-to-usd": answer({"usd": "2000"}),
        "/api/quillmarket2/runtime/versions": answer({"versions": [
            {"id": contracts.RUNTIME_ID, "chainId": 4663, "market": contracts.address("market"), "retired": False}]}),
        f"{BASE}/claims{QUERY}": answer({"items": [
            {"id": "1", "state": "revealed", "payout": PAYOUT, "metadata": {"name": CARD_NAME}},
            {"id": "2", "state": "revealed", "payout": str(10**18), "metadata": {"name": "Ember Fox"}}],
            "next": None}),
        f"{BASE}/nfts{QUERY}": answer({"items": [{"id": NFT_ID}], "next": None}),
        f"{BASE}/sealed{QUERY}": answer({"items": [], "next": None}),
    }


def named(boxes, text):
    """The first element that reads `text`."""
    found = [box for box in boxes if box.text == text]
    if not found:
        raise AssertionError(f"nothing reads {text!r} among {boxes}")
    return found[0]


class Box:
    """An element's place on the screen."""

    def __init__(self, text, role, x, y, width, height):
        self.text, self.role = text, role
        self.left, self.top, self.right, self.bottom = x, y, x + width, y + height

    def overlaps(self, other):
        return (self.left < other.right and other.left < self.right
                and self.top < other.bottom and other.top < self.bottom)

    def __repr__(self):
        return f"{self.text[:40]!r} {self.role} x {self.left}..{self.right} y {self.top}..{self.bottom}"


class ConnectedRun(TradeRun):
    """The test market and its manifest, with anvil's first account stored and connected."""

    def set_up(self, started):
        super().set_up(started)
        store_item(self.desktop, "quillmarket.wallet.v1", json.dumps({"kind": "mnemonic", "value": PHRASE}))
        store_item(self.desktop, "quillmarket.wallet.active.v1", "1")


class Layout(unittest.TestCase):
    def boxes(self):
        return [Box(*element) for element in screen_elements(self.run_.desktop)]

    def dialog(self, boxes):
        return next(box for box in boxes if box.role == "dialog")

    def wait_for_texts(self, *wanted, absent=(), any_case=False):
        """Waits until the program shows each text of `wanted` as a whole line (in capitals or not,
        with `any_case`) and none of `absent` in any line."""
        seen = []
        case = str.upper if any_case else str

        def shown():
            seen[:] = screen_lines(self.run_.desktop)
            lines = {case(line) for line in seen}
            return all(case(w) in lines for w in wanted) and not any(a in line for a in absent for line in seen)
        try:
            self.run_.desktop.wait_until(shown, f"showing {wanted}")
        except AssertionError:
            self.run_.shot("timed-out")
            raise AssertionError(f"the program did not show {wanted} (without {absent}); it shows {seen}")

    def click(self, text):
        """A real click in the middle of the control that reads `text`."""
        for box in self.boxes():
            if box.text == text and box.role in CONTROL_ROLES and box.right > box.left:
                self.run_.desktop.xdotool("mousemove", str((box.left + box.right) // 2),
                                          str((box.top + box.bottom) // 2), "click", "1")
                return
        raise AssertionError(f"no {text} to click")

    def click_create_wallet(self):
        """A click on "Create wallet" once it can be pressed."""
        self.run_.wait_until_approvable()
        self.click("CREATE WALLET")

    def display(self):
        return WindowImage(self.run_.desktop, "root")

    # Long values

    def assert_inside_the_dialog(self, boxes, tab):
        """Every element in the dialog lies between its sides, and no text runs into the margins
        that the content keeps from them (a screen reader gives the places of elements, not of
        the texts inside them, so these are read from the pixels)."""
        dialog = self.dialog(boxes)
        inside = [box for box in boxes if box.role not in ("frame", "filler", "panel", "document web", "dialog")
                  and dialog.top <= box.top < dialog.bottom and box.right > box.left]
        self.assertGreater(len(inside), 10)
        outside = [box for box in inside if box.left < dialog.left or box.right > dialog.right]
        self.assertEqual(outside, [], f"{tab}: past the dialog's sides {dialog}")
        image = self.display()
        drawn = [(x, y) for y in range(dialog.top + 2, dialog.bottom - 2)
                 for x in (*range(dialog.left + 2, dialog.left + MARGIN), *range(dialog.right - MARGIN, dialog.right - 2))
                 if max(image.pixel(x, y)) > TEXT_LEVEL]
        self.assertEqual(drawn, [], f"{tab}: drawn in the dialog's margins")

    def tabs_in_view(self):
        boxes = self.boxes()
        tabs = [box for box in boxes if box.role == "page tab"]
        return bool(tabs) and tabs[0].top >= self.dialog(boxes).top

    def assert_apart(self, first, *others):
        """`first` is there to read, and no two of the boxes overlap."""
        self.assertGreater(first.right - first.left, 40, f"{first} is all but gone")
        found = (first, *others)
        for n, box in enumerate(found):
            for other in found[n + 1:]:
                self.assertFalse(box.overlaps(other), f"{box} overlaps {other}")

    def test_the_longest_web_api_values_stay_inside_the_profile_dialog(self):
        with ConnectedRun("layout-long-values") as run, HttpsServer(hosts()["API_HOST"], long_value_routes()) as api:
            self.run_ = run
            run.chain.rpc("anvil_setBalance", [ACCOUNT, hex(BALANCE)])
            start_accessibility_bus(run.desktop)
            run.start()
            run.send("open", "quill_openWallet")
            run.wait_for_popover()

            # Every value is read whole by a screen reader, however it is shortened on screen.
            total = int(PAYOUT) + 10**18
            self.wait_for_texts(usd(BALANCE), f"{eth(BALANCE)} · $2,000 / ETH", f"@{USERNAME}", usd(total),
                                absent=("LOADING…",))
            boxes = self.boxes()
            run.shot("wallet")
            self.assert_inside_the_dialog(boxes, "WALLET")
            self.assert_apart(named(boxes, f"@{USERNAME}"), named(boxes, usd(BALANCE)))

            self.click("PORTFOLIO")
            self.wait_for_texts(CARD_NAME, f"Collected card #{NFT_ID}", "Ember Fox", "$2,000.00", usd(int(PAYOUT)),
                                f"3 HOLDINGS · {eth(total)} · USD ESTIMATE")
            boxes = self.boxes()
            run.shot("portfolio")
            self.assert_inside_the_dialog(boxes, "PORTFOLIO")
            self.assert_apart(named(boxes, CARD_NAME))

            # The refreshed sheet gives the focus back to REFRESH without scrolling to it: Tab
            # reaches it past OPEN BAG, the wheel goes back to the top, Return refreshes.
            run.keys("Tab", "Tab")
            run.desktop.wait_until(lambda: not self.tabs_in_view(), "the sheet scrolling to REFRESH")
            run.shot("refresh-focused")
            dialog = self.dialog(self.boxes())
            run.desktop.xdotool("mousemove", str((dialog.left + dialog.right) // 2),
                                str((dialog.top + dialog.bottom) // 2), "click", "--repeat", "20", "4")
            run.desktop.wait_until(self.tabs_in_view, "the sheet scrolling back to its top")
            asked = len(api.requests)
            run.keys("Return")
            run.desktop.wait_until(lambda: len(api.requests) >= asked + len(long_value_routes()), "the refresh")
            self.wait_for_texts(usd(int(PAYOUT)), absent=("LOADING…",))
            run.wait_for_repaint(None)
            run.desktop.wait_until(self.tabs_in_view, "the refreshed sheet still at its top")
            self.assert_apart(named(boxes, f"@{USERNAME}"), named(boxes, usd(total)))

            self.click("ACCOUNT")
            self.wait_for_texts("EDIT NAME AND PHOTO ON THE WEB →")
            boxes = self.boxes()
            run.shot("account")
            self.assert_inside_the_dialog(boxes, "ACCOUNT")
            run.keys("Escape")
            self.assertEqual(run.outcome("open")["error"]["code"], 4001)

    # The error before any screen, and the dialog's ground

    def error_look(self, message):
        """How the error paragraph reading `message` is drawn: whether a title names the dialog,
        the paragraph's place in the dialog, its bar and its text's colour."""
        # Drawn as a subtitle, it would read in capitals.
        self.wait_for_texts(message, any_case=True)
        boxes = self.boxes()
        # The dialog is named by its title: without one it is not read at all.
        if not any(box.role == "dialog" for box in boxes):
            return {"titled": False}
        dialog = self.dialog(boxes)
        error = next(box for box in boxes if box.text.upper() == message.upper())
        image = wait_for_image(self.run_.desktop, "root",
                               lambda i: i.near(error.left, (error.top + error.bottom) // 2, HOT, 12),
                               "the error's bar", image=WindowImage)
        middle = (error.top + error.bottom) // 2
        hot_text = sum(1 for y in range(error.top, error.bottom) for x in range(error.left + 4, error.right)
                       if near(image.pixel(x, y), HOT, 40))
        return {"titled": True, "left": error.left - dialog.left, "right": dialog.right - error.right,
                "bar": image.near(error.left + 1, middle, HOT, 12), "red text": hot_text > 50}

    def places(self, *controls):
        boxes = self.boxes()
        return [(box.left, box.top, box.right, box.bottom) for box in (named(boxes, text) for text in controls)]

    def scan_line_rows(self):
        """The dialog's ground in a column of its content's margin, below the header: which rows
        carry a scan line."""
        boxes = self.boxes()
        dialog = self.dialog(boxes)
        heading = next(box for box in boxes if box.role == "heading")
        image = self.display()
        x = dialog.left + 8
        rows = [image.pixel(x, y) for y in range(heading.bottom + 40, dialog.bottom - 8)]
        self.assertTrue(all(near(rgb, GROUND, 2) or near(rgb, SCAN_LINE, 2) for rgb in rows), rows)
        return [near(rgb, SCAN_LINE, 2) for rgb in rows]

    def test_an_error_before_any_screen_looks_like_every_other_error(self):
        with TransactionRun("layout-errors") as run:
            self.run_ = run
            start_accessibility_bus(run.desktop)
            run.start()
            run.send("open", "quill_openWallet")
            run.wait_for_popover()
            self.wait_for_texts("ACCOUNT")
            self.click("ACCOUNT")
            self.wait_for_texts("REMOVE FROM THIS DEVICE")
            self.click("REMOVE FROM THIS DEVICE")
            self.wait_for_texts("REMOVE WALLET")
            run.wait_for_repaint(None)
            buttons = self.places("REMOVE WALLET", "KEEP WALLET")
            self.click("REMOVE WALLET")
            other = self.error_look("Type REMOVE to confirm.")
            run.shot("other-error")
            # The error comes in the room kept under its field: the buttons stay under the pointer.
            self.assertEqual(self.places("REMOVE WALLET", "KEEP WALLET"), buttons)

            # A 1 px line every 3 px.
            lines = [n for n, dark in enumerate(self.scan_line_rows()) if dark]
            self.assertGreater(len(lines), 10)
            self.assertEqual(lines, list(range(lines[0], lines[-1] + 1, 3)))

            run.keys("Escape")
            self.assertEqual(run.outcome("open")["error"]["code"], 4001)
            run.wait_for_popover(shown=False)

            # Locked while the program runs: the home dialog cannot read the wallet.
            lock_keyring(run.desktop)
            run.send("locked", "quill_openWallet")
            run.wait_for_popover()
            locked = self.error_look(UNAVAILABLE)
            run.shot("locked-keyring")
            self.assertEqual(locked, other)
            self.assertEqual(other, {**other, "titled": True, "bar": True, "red text": True})
            run.keys("Escape")
            self.assertEqual(run.outcome("locked")["error"]["code"], 4001)

    # Staying put

    def test_the_tab_row_keeps_its_place_from_tab_to_tab(self):
        """Each tab is clicked where the tab row was when the sheet first drew, by a real click: a
        dialog that moved would take it on its backdrop and close."""
        with ConnectedRun("layout-tabs") as run, HttpsServer(hosts()["API_HOST"], long_value_routes()):
            self.run_ = run
            start_accessibility_bus(run.desktop)
            run.start()
            run.send("open", "quill_openWallet")
            run.wait_for_popover()
            self.wait_for_texts("WALLET", "PORTFOLIO", "ACCOUNT", "HOW TO FUND", absent=("LOADING…",))
            first = self.boxes()
            tabs = {box.text: box for box in first if box.role == "page tab"}
            self.assertEqual(sorted(tabs), ["ACCOUNT", "PORTFOLIO", "WALLET"])
            row = [(box.text, box.left, box.top, box.right, box.bottom) for box in tabs.values()]
            steps = [("PORTFOLIO", "OPEN BAG →"), ("ACCOUNT", "EDIT NAME AND PHOTO ON THE WEB →"),
                     ("WALLET", "HOW TO FUND"), ("ACCOUNT", "SHOW BACKUP")]
            for tab, shows in steps:
                box = tabs[tab]
                run.desktop.xdotool("mousemove", str((box.left + box.right) // 2), str((box.top + box.bottom) // 2),
                                    "click", "1")
                self.wait_for_texts(shows)
                now = [(b.text, b.left, b.top, b.right, b.bottom) for b in self.boxes() if b.role == "page tab"]
                self.assertEqual(now, row, f"the tab row after {tab}")
                self.assertNotIn("open", run.outcomes, f"the click on {tab} closed the dialog")
            run.shot("tabs")
            run.keys("Escape")
            self.assertEqual(run.outcome("open")["error"]["code"], 4001)

    def pager_looks(self):
        """Whether the detail shows its first page, and per pager button whether its label is
        drawn as enabled (None while the screen reader finds no such button)."""
        boxes = self.boxes()
        first_line = "Line 00000 of a long message to sign."
        looks = {"first page": any(first_line in box.text for box in boxes)}
        image = self.display()
        for label in ("PREVIOUS", "NEXT"):
            button = next((box for box in boxes if box.text.upper() == label and box.role in CONTROL_ROLES), None)
            if button is None:
                looks[label] = None
                continue
            brightest = max(max(image.pixel(x, y)) for y in range(button.top + 3, button.bottom - 3)
                            for x in range(button.left + 3, button.right - 3))
            looks[label] = brightest > DISABLED_LEVEL
        return looks

    def wait_for_pager(self, looks, step):
        seen = []

        def shows():
            seen[:] = [self.pager_looks()]
            return seen[0] == looks
        try:
            self.run_.desktop.wait_until(shows, f"the pager after {step}")
        except AssertionError:
            self.run_.shot("timed-out")
            raise AssertionError(f"after {step} the pager shows {seen} instead of {looks}")

    def test_a_long_messages_pager_shows_its_ends(self):
        """Three pages: "Previous" reads as off on the first, "Next" on the last, both on in between;
        the focus that was on "Next" when it ended moves to "Previous", so Return turns back a page."""
        # The review shows the message as text and in hex: three pages of 8,192 bytes.
        message = "".join(f"Line {n:05d} of a long message to sign.\n" for n in range(180))
        with TransactionRun("layout-pager") as run:
            self.run_ = run
            start_accessibility_bus(run.desktop)
            run.start()
            run.send("sign", "personal_sign", ["0x" + message.encode().hex(), ACCOUNT])
            run.wait_for_popover()
            run.wait_until_approvable()
            # The review ends by itself after 90 s: a few steps.
            steps = [
                (None, {"first page": True, "PREVIOUS": False, "NEXT": True}),
                ("NEXT", {"first page": False, "PREVIOUS": True, "NEXT": True}),
                ("NEXT", {"first page": False, "PREVIOUS": True, "NEXT": False}),
                ("Return", {"first page": False, "PREVIOUS": True, "NEXT": True}),
            ]
            for step, looks in steps:
                if step == "Return":
                    run.keys("Return")
                elif step is not None:
                    self.click(step)
                run.wait_for_repaint(None)
                self.wait_for_pager(looks, step)
            run.shot("pager")
            run.keys("Escape")
            self.assertEqual(run.outcome("sign")["error"]["code"], 4001)

    # Saying what it does

    def assert_text_drawn(self, what):
        """Some text is drawn in the dialog below its header (a channel brighter than its greys)."""
        boxes = self.boxes()
        dialog = self.dialog(boxes)
        heading = next(box for box in boxes if box.role == "heading")
        image = self.display()
        drawn = sum(1 for y in range(heading.bottom + 20, dialog.bottom - 2)
                    for x in range(dialog.left + MARGIN, dialog.right - MARGIN) if max(image.pixel(x, y)) > TEXT_LEVEL)
        self.assertGreater(drawn, 20, f"nothing drawn below the header while {what}")

    def test_the_dialog_says_what_it_waits_for(self):
        """With the vault's read held, the home dialog's first screen reads "Loading wallet…";
        with the new wallet's write held, "Create wallet" reads "Creating wallet…"."""
        with WalletRun("layout-waiting") as run:
            self.run_ = run
            start_accessibility_bus(run.desktop)
            run.start()
            steps = [
                ("vault-read", lambda: run.send("open", "quill_openWallet"), "Loading wallet…", "CREATE WALLET"),
                ("vault-write", self.click_create_wallet, "Creating wallet…", "I SAVED MY BACKUP"),
            ]
            for hold_name, act, waiting, then in steps:
                hold = run.hold(hold_name)
                act()
                hold.wait_held()
                run.wait_for_popover()
                self.wait_for_texts(waiting, any_case=True)
                run.wait_for_repaint(None)
                self.assert_text_drawn(waiting)
                run.shot(hold_name)
                hold.release()
                self.wait_for_texts(then, absent=(waiting, waiting.upper()), any_case=True)
            run.keys("Escape")
            self.assertEqual(run.outcome("open")["error"]["code"], 4001)


if __name__ == "__main__":
    unittest.main()
