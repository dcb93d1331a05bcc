"""Nothing the market page opens takes a key or the focus while the wallet popover is shown, with
real X input: its alert, confirm and prompt, opened while the user types a recovery phrase into
"Import wallet" or presses keys on a review, are answered as dismissed without being shown, and no
key typed at the wallet reaches the market page, not even the key-up of the Return that ends a
dialog. Its file and colour choosers, print dialog and new windows, opened in the click's handler
that sends the request or while the review stands, never come up and never reach the desktop's
browser; its form-validation bubble never draws over the review nor takes a click. Outside the
popover the market's own alert and choosers still show and take the user's key."""
import time
import unittest

from tests.e2e.harness.accessibility import screen_elements, start_accessibility_bus
from tests.e2e.harness.browser import RecordingBrowser
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.frame_watch import CAPTURE_INTERVAL, FrameWatch
from tests.e2e.harness.pixels import near, wait_for_image
from tests.e2e.harness.window_bounds import window_geometry
from tests.e2e.harness.transactions import ACCOUNT, RECIPIENT, TransactionRun, TransactionTestCase, transfer
from tests.e2e.harness.wallet import MARKET_GREEN, PHRASE, PHRASE_ADDRESS, WalletRun

ETHER = 10 ** 18
# Inside the market page's field.
FIELD = (120, 40)
# A typist's pace, a key every 120 ms.
TYPING = ["--delay", "120"]
# The market's dialogs answered as dismissed.
DISMISSED = {"alert": None, "confirm": False, "prompt": None}
# A key the market page should hear once the popover is gone: everything it heard before it is
# what it heard while the wallet had the keyboard.
MARKER = "z"


# How long the market's bubble is watched for, and how far around its field it would be drawn.
BUBBLE_WATCH = 4
BUBBLE_REACH = (160, 120)


def message(text):
    return "0x" + text.encode().hex()


class DialogMarket:
    """The market page of fixtures/dialogs, which opens its own dialogs and hears every key."""

    def use_dialog_market(self):
        self.market_page = fixture("dialogs", "market.html")
        self.queued = 0
        self.heard_before = 0

    def ask_page(self, item):
        self.queued += 1
        tag = f"page#{self.queued}"
        self.requests.queue.put({"tag": tag, **item})
        return tag

    def open_dialog(self, dialog, after_ms=0):
        """The market page opens `dialog` after the delay; gives the tag its answer comes under."""
        return self.ask_page({"dialog": dialog, "after_ms": after_ms})

    def answer(self, tag):
        return WalletRun.outcome(self, tag)["answer"]

    def field(self):
        return WalletRun.outcome(self, self.ask_page({"field": True}))["field"]

    def heard_since_last_marker(self):
        """The key events the market page heard since the last call, up to a marker key typed into
        its field now: key events reach the page in the order X delivered them, so once it has
        heard the marker's key-up it has had every key before it."""
        self.click_at(*FIELD)
        self.desktop.xdotool("type", MARKER)
        heard = []

        def marker_heard():
            heard[:] = WalletRun.outcome(self, self.ask_page({"heard": True}))["heard"]
            return {"type": "keyup", "key": MARKER} in heard[self.heard_before:]
        try:
            self.desktop.wait_until(marker_heard, "the market page hearing the marker key")
        except AssertionError as failure:
            raise AssertionError(f"{failure}; it heard {heard[self.heard_before:]}") from None
        since = heard[self.heard_before:]
        self.heard_before = len(heard)
        return since[:since.index({"type": "keydown", "key": MARKER})]

    def approve_holding_return(self, outcome_tag):
        """Return pressed on the focused approving button, and let go only once the popover has gone
        and the market page has the focus again: its key-up then comes to the market view."""
        self.user("keydown", "Return")
        outcome = self.outcome(outcome_tag)
        self.wait_for_popover(shown=False)
        WalletRun.outcome(self, self.ask_page({"focused": True}))
        self.user("keyup", "Return")
        return outcome

    def user(self, *actions):
        """Real X input in one xdotool run, timed as a user's."""
        self.desktop.xdotool(*actions)

    def shown_windows(self):
        """Every named window the display shows (mapped and viewable)."""
        try:
            return set(self.desktop.xdotool("search", "--onlyvisible", "--name", ".").split())
        except AssertionError:
            return set()

    def focused_window(self):
        return self.desktop.xdotool("getwindowfocus")


class DialogWalletRun(DialogMarket, WalletRun):
    def __init__(self, name):
        super().__init__(name)
        self.use_dialog_market()


class DialogTransactionRun(DialogMarket, TransactionRun):
    def __init__(self, name):
        super().__init__(name)
        self.use_dialog_market()


def showing_a_market_dialog(image):
    """WebKit's own script dialog shades the market page behind it."""
    return not image.near(image.width // 2, image.height // 2, MARKET_GREEN)


class PhraseTypedWhileTheMarketPrompts(unittest.TestCase):
    def test_the_phrase_goes_whole_to_the_wallet_and_the_prompt_gets_nothing(self):
        with DialogWalletRun("market-dialogs-import") as run:
            run.start()
            drawn = run.screens_drawn()
            run.send("home", "quill_openWallet")
            run.wait_for_screen(drawn)
            run.wait_for_popover()
            drawn, before = run.screens_drawn(), run.image()
            run.press_when_approvable("Tab", "Tab", "Return")  # past "Create wallet" to "Import wallet"
            run.wait_for_screen(drawn, protected=True, since=before)
            # Opens about a third of the way through the phrase's seven seconds of typing.
            prompt = run.open_dialog("prompt", after_ms=2500)
            run.user("type", *TYPING, PHRASE)
            self.assertIsNone(run.answer(prompt))
            run.keys("Tab")  # "Import wallet", which imports on Return's key-down
            self.assertEqual(run.approve_holding_return("home").get("value"), PHRASE_ADDRESS)
            self.assertEqual(run.heard_since_last_marker(), [])
            self.assertEqual(run.field().strip(MARKER), "")
            run.stop()


class ReviewWhileTheMarketOpensDialogs(TransactionTestCase):
    run_name = "market-dialogs"

    @classmethod
    def setUpClass(cls):
        cls.wallet = cls.enterClassContext(DialogTransactionRun(cls.run_name))
        cls.browser = RecordingBrowser(cls.wallet.desktop)
        start_accessibility_bus(cls.wallet.desktop)
        cls.wallet.start()
        cls.chain = cls.wallet.chain

    def request_for(self, kind, text):
        if kind == "sign":
            return "personal_sign", [message(text), ACCOUNT], text
        return "eth_sendTransaction", transfer(ETHER), RECIPIENT

    def open_review(self, tag, kind):
        run = self.wallet
        method, params, shows = self.request_for(kind, tag)
        mark = run.visibility_calls()
        run.send(tag, method, params)
        run.wait_for_dialog(mark)
        return mark, shows

    def approve_with_return(self, tag, kind):
        """Tab to "Approve" once it is enabled, then Return, whose key-up comes after the popover
        has gone."""
        run = self.wallet
        run.press_when_approvable("Tab")
        outcome = run.approve_holding_return(tag)
        self.assertIn("value", outcome, tag)
        self.assert_went_through(tag, kind, message(tag), outcome["value"])

    def test_dialogs_opened_during_a_review_are_dismissed_unseen_and_hear_no_key(self):
        run = self.wallet
        trials = [
            # [tag, request, the market's dialog]
            ("alert-on-sign", "sign", "alert"),
            ("confirm-on-send", "send", "confirm"),
            ("prompt-on-sign", "sign", "prompt"),
            ("prompt-on-send", "send", "prompt"),
        ]
        for tag, kind, dialog in trials:
            with self.subTest(tag):
                run.heard_since_last_marker()
                results_before = len(run.wallet_commands("wallet_result"))
                _, shows = self.open_review(tag, kind)
                # Opens while the user types; the user's Return comes after it.
                opened = run.open_dialog(dialog, after_ms=600)
                run.user("type", *TYPING, "yes sure", "key", "Return")
                self.assertEqual(run.answer(opened), DISMISSED[dialog])
                self.assert_review_standing(tag, shows, results_before)
                self.approve_with_return(tag, kind)
                self.assertEqual(run.heard_since_last_marker(), [], tag)
                # Nothing but the marker keys typed at the market page itself.
                self.assertEqual(run.field().strip(MARKER), "", tag)

    def arm(self, opener, during, then):
        """Has the market page open `opener` and send `then` in its handler of the user's next click."""
        armed = self.wallet.ask_page({"armed": {"opener": opener, "during": during, "then": then}})
        WalletRun.outcome(self.wallet, armed)
        return armed

    def test_what_the_market_opens_with_its_request_never_comes_up(self):
        run = self.wallet
        trials = [
            # [tag, what the market opens, once the review stands (else just before its request)]
            ("file-before", "file", False),
            ("colour-before", "colour", False),
            ("print-before", "print", False),
            ("file-during", "file", True),
            ("colour-during", "colour", True),
            ("print-during", "print", True),
            ("window-during", "window", True),
        ]
        windows = run.shown_windows()
        for tag, opener, during in trials:
            with self.subTest(tag):
                mark = run.visibility_calls()
                method, params, _ = self.request_for("sign", tag)
                armed = self.arm(opener, during, {"tag": tag, "method": method, "params": params})
                run.click_at(*FIELD)
                run.wait_for_dialog(mark)
                WalletRun.outcome(run, f"{armed}:opened")
                self.assertEqual(run.shown_windows(), windows, tag)
                self.assertEqual(run.focused_window(), run.window, tag)
                self.approve_with_return(tag, "sign")
                self.assertEqual(run.shown_windows(), windows, tag)
        self.assertEqual(self.browser.opened(), [])

    def test_outside_the_popover_the_market_choosers_show_and_take_the_users_key(self):
        run = self.wallet
        windows = run.shown_windows()
        for opener in ("file", "colour", "print"):
            with self.subTest(opener):
                armed = self.arm(opener, False, {"tag": f"{opener}-accounts", "method": "eth_accounts"})
                run.click_at(*FIELD)
                WalletRun.outcome(run, f"{armed}:opened")
                self.assertEqual(WalletRun.outcome(run, f"{opener}-accounts")["value"], [ACCOUNT], opener)
                run.desktop.wait_until(lambda: run.shown_windows() - windows, f"the market's {opener} dialog")
                dialog = (run.shown_windows() - windows).pop()
                run.desktop.wait_until(lambda: run.focused_window() == dialog, f"the {opener} dialog focused")
                run.user("key", "Escape")
                run.desktop.wait_until(lambda: run.shown_windows() == windows, f"the {opener} dialog gone")

    def place_of(self, text, role=None):
        """The middle, in the window, of the smallest element whose text holds `text` (in any case:
        the wallet's style sets some labels in capitals), of that role if given."""
        left, top, _, _ = window_geometry(self.wallet.desktop, self.wallet.window)
        found = [(width * height, x - left + width // 2, y - top + height // 2)
                 for shown, shown_role, x, y, width, height in screen_elements(self.wallet.desktop)
                 if text.upper() in shown.upper() and role in (None, shown_role) and width > 0]
        if not found:
            raise AssertionError(f"no {role or 'element'} reading {text}")
        return min(found)[1:]

    def test_the_market_validation_bubble_draws_nothing_over_the_review_nor_takes_a_click(self):
        run = self.wallet
        for tag, under in [("bubble-over-message", "message"), ("bubble-over-reject", "reject")]:
            with self.subTest(tag):
                mark, _ = self.open_review(tag, "sign")
                run.wait_until_approvable()
                run.wait_for_repaint(None)
                reject = self.place_of("Reject", "push button")
                x, y = self.place_of(tag) if under == "message" else reject
                watch = FrameWatch(run.desktop, run.window)
                try:
                    review = watch.capture()
                    WalletRun.outcome(run, run.ask_page({"bubble": {"x": x - 100, "y": y - 15}}))
                    changed = self.frames_changed_near(watch, review, (x, y))
                finally:
                    watch.close()
                run.click_at(*reject)
                outcome = run.outcome(tag)
                WalletRun.outcome(run, run.ask_page({"bubble": None}))
                self.assertEqual(changed, [], tag)
                self.assertEqual(outcome.get("error", {}).get("code"), 4001, tag)
                run.wait_for_popover(shown=False)

    @staticmethod
    def frames_changed_near(watch, review, place):
        """Captures every 20 ms for the bubble's watch; gives those that differ from the review's
        own frame anywhere the bubble of a field at `place` could be drawn."""
        reach_x, reach_y = BUBBLE_REACH
        points = [(x, y) for x, y in review.points()
                  if abs(x - place[0]) <= reach_x and abs(y - place[1]) <= reach_y]
        changed = []
        until = time.monotonic() + BUBBLE_WATCH
        while time.monotonic() < until:
            started = time.monotonic()
            frame = watch.grabber.grab(review.step)
            if any(not near(frame.pixel(x, y), review.pixel(x, y), 24) for x, y in points):
                changed.append(round(frame.at, 2))
            time.sleep(max(0.0, CAPTURE_INTERVAL - (time.monotonic() - started)))
        return changed

    def test_a_market_prompt_draws_nothing_over_the_review(self):
        run = self.wallet
        mark, shows = self.open_review("drawn", "sign")
        run.wait_until_approvable()
        run.wait_for_repaint(None)
        before = run.image()
        self.assertIsNone(run.answer(run.open_dialog("prompt")))
        run.wait_for_repaint(None)
        run.shot("review-after-market-prompt")
        self.assertTrue(run.image().rgb == before.rgb, "the window changed while the market page prompted")
        run.reject(mark, screen=None)
        self.assertIn("error", run.outcome("drawn"))
        run.wait_for_popover(shown=False)

    def test_outside_the_popover_the_market_alert_shows_and_takes_the_users_key(self):
        run = self.wallet
        opened = run.open_dialog("alert")
        wait_for_image(run.desktop, run.window, showing_a_market_dialog, "the market's alert")
        self.assertFalse(run.arrived(opened), "the alert ended before the user answered")
        run.user("key", "Return")
        self.assertIsNone(run.answer(opened))

if __name__ == "__main__":
    unittest.main()
