"""Nothing the market page opens takes a key or the focus while the wallet popover is shown, with
real X input: its alert, confirm and prompt, opened while the user types a recovery phrase into
"Import wallet" or presses keys on a review, are answered as dismissed without being shown, and no
key typed at the wallet reaches the market page, not even the key-up of the Return that ends a
dialog. Its file and colour choosers, print dialog and new windows, opened in the click's handler
that sends the request or while the review stands, never come up and never reach the desktop's
browser (its form-validation bubble: test_market_bubble). Outside the popover the market's own alert
and choosers still show and take the user's key."""
import unittest

from tests.e2e.harness.dialog_market import FIELD, MARKER, DialogReviews, DialogTransactionRun, DialogWalletRun
from tests.e2e.harness.pixels import wait_for_image
from tests.e2e.harness.transactions import ACCOUNT
from tests.e2e.harness.wallet import MARKET_GREEN, PHRASE, PHRASE_ADDRESS, WalletRun

# A typist's pace, a key every 120 ms.
TYPING = ["--delay", "120"]
# The market's dialogs answered as dismissed.
DISMISSED = {"alert": None, "confirm": False, "prompt": None}
# The address of the market page's new windows.
OPENED_BY_THE_MARKET = "https://example.org/opened-by-the-market"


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


class ReviewWhileTheMarketOpensDialogs(DialogReviews):
    run_name = "market-dialogs"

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
                armed = run.arm(opener, during, {"tag": tag, "method": method, "params": params})
                run.click_at(*FIELD)
                run.wait_for_dialog(mark)
                WalletRun.outcome(run, f"{armed}:opened")
                self.assertEqual(run.shown_windows(), windows, tag)
                self.assertEqual(run.focused_window(), run.window, tag)
                self.approve_with_return(tag, "sign")
                self.assertEqual(run.shown_windows(), windows, tag)
        # A window the market opens at the user's click outside the popover goes to the browser:
        # once it has arrived, any address handed over before it would have too.
        run.arm("window", False, {"tag": "window-after", "method": "eth_accounts"})
        run.click_at(*FIELD)
        self.assertEqual(self.browser.wait_for(1), [OPENED_BY_THE_MARKET])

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

class ChoosersOutsideThePopover(unittest.TestCase):
    """A run of its own: the dialogs it shows and ends are the market's own, outside any review."""

    @classmethod
    def setUpClass(cls):
        cls.wallet = cls.enterClassContext(DialogTransactionRun("market-dialogs-choosers"))
        cls.wallet.start()

    def test_outside_the_popover_the_market_choosers_show_and_take_the_users_key(self):
        run = self.wallet
        windows = run.shown_windows()
        for opener in ("file", "colour", "print"):
            with self.subTest(opener):
                armed = run.arm(opener, False, {"tag": f"{opener}-accounts", "method": "eth_accounts"})
                run.click_at(*FIELD)
                WalletRun.outcome(run, f"{armed}:opened")
                self.assertEqual(WalletRun.outcome(run, f"{opener}-accounts")["value"], [ACCOUNT], opener)
                run.desktop.wait_until(lambda: run.shown_windows() - windows, f"the market's {opener} dialog")
                dialog = (run.shown_windows() - windows).pop()
                run.desktop.wait_until(lambda: run.focused_window() == dialog, f"the {opener} dialog focused")
                run.user("key", "Escape")
                run.desktop.wait_until(lambda: run.shown_windows() == windows, f"the {opener} dialog gone")


if __name__ == "__main__":
    unittest.main()
