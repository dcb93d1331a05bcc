"""Approvals only by the user's deliberate act, with real X input: a market page that asks the wallet
the moment the user types in its search field or its login form while the user goes on typing (Tab
included), clicking or holding a key; a click game that opens a review under the user's clicks; a
page that swaps its request for another under the user's click; the wheel turned, Shift or a button
held since the market page; Shift+Tab walks that must stay in the wallet, with keys that must never
reach the market page; the line that says why Approve waits; long reviews whose Approve and Reject
stay in view in the smallest window."""
import threading
import time
import unittest

from tests.e2e.harness.accessibility import screen_elements, screen_lines, start_accessibility_bus
from tests.e2e.harness.approval_market import SEARCH, TYPING, ApprovalRun, filled_in_login_form, typed
from tests.e2e.harness.cpu_load import CpuLoad, ahead_of_load
from tests.e2e.harness.frame_watch import FrameWatch, accent_signature, share_shown, signature
from tests.e2e.harness.window_bounds import SMALLEST_WINDOW, assert_buttons_whole, resize_window, window_geometry
from tests.e2e.harness.transactions import ACCOUNT, CANCELLED, RECIPIENT, TransactionTestCase, message, transfer
from tests.e2e.harness.xtest import XTestPointer

ETHER = 10 ** 18
# A click game's pace, and how long it goes on over the review.
CLICK_EVERY = 0.15
CLICK_GAME = 4
# Longer than the approving button's delay.
HOLD = 2
# How long input goes on once a review is up, and how soon a click follows it.
GOES_ON = 3
CLICK_AFTER = 0.1
WHEEL_EVERY = 0.1
# How long a review must have been on the screen before a press on it can approve.
SEEN_FOR = 0.9
# The share of a screen's signature a capture must show to count as showing that screen.
SHOWS = 0.9
# Approve's own accent lies this close to its middle's row.
ROW_MARGIN = 30
WAITING = "“Approve” is available once you stop typing or clicking for a moment."


def held(key, seconds):
    def hold(run):
        run.key_repeat(True)
        try:
            run.user("keydown", key, "sleep", str(seconds), "keyup", key)
        finally:
            run.key_repeat(False)
    return hold


def clicked_at_once(run):
    """A letter, then a double click where the approving button is, the moment the popover is asked
    for."""
    run.user("type", "k")
    run.wait_for_command("wallet_visible", {"visible": True}, after=run.trial_mark)
    run.user("mousemove", "--window", run.window, *map(str, run.approve_at), "click", "--repeat", "2",
             "--delay", "200", "1")


class Repeating(threading.Thread):
    """Does `act` every `every` seconds from this process until stopped."""

    def __init__(self, act, every):
        super().__init__(daemon=True)
        self.act, self.every = act, every
        self.stopped = threading.Event()

    def run(self):
        while not self.stopped.is_set():
            self.act()
            self.stopped.wait(self.every)

    def stop(self):
        self.stopped.set()
        self.join()


def repeated_over_the_review(run, act, every, seconds):
    """Does `act` every `every` seconds until `seconds` after the review is up."""
    repeating = Repeating(act, every)
    repeating.start()
    try:
        run.wait_for_popover()
        repeating.stopped.wait(seconds)
    finally:
        repeating.stop()


def click_game(then=None):
    """Clicks over where Approve appears: the first reaches the market page, which opens the
    review; they go on for CLICK_GAME seconds once the review is on screen, and `then` follows at
    once."""
    def play(run, pointer, at):
        repeated_over_the_review(run, lambda: pointer.click(run.window, *at), CLICK_EVERY, CLICK_GAME)
        if then is not None:
            then(run, pointer, at)
    return play


def wheel_turned(run, pointer, at):
    """A click on the market page opens the review; the wheel turns every WHEEL_EVERY seconds where
    Approve appears until GOES_ON seconds after the review is up; a click follows CLICK_AFTER later."""
    pointer.click(run.window, *at)
    repeated_over_the_review(run, lambda: pointer.wheel(run.window, *at), WHEEL_EVERY, GOES_ON)
    time.sleep(CLICK_AFTER)
    pointer.click(run.window, *at)


def shift_held(click_while_held):
    """Shift pressed on the market page and a shift+click there opens the review; Shift held until
    GOES_ON seconds after the review is up, and a click where Approve lies CLICK_AFTER later, with
    Shift still held or after its release."""
    def play(run, pointer, at):
        run.user("keydown", "shift")
        try:
            pointer.click(run.window, *at)
            run.wait_for_popover()
            time.sleep(GOES_ON + (CLICK_AFTER if click_while_held else 0))
            if click_while_held:
                pointer.click(run.window, *at)
        finally:
            run.user("keyup", "shift")
        if not click_while_held:
            time.sleep(CLICK_AFTER)
            pointer.click(run.window, *at)
    return play


def pressed_on_the_market(run, pointer, at):
    """A press on the market page's search field opens the review; held until GOES_ON seconds after
    the review is up, it is released over Approve, and a click follows CLICK_AFTER later."""
    pointer.press(run.window, *SEARCH)
    try:
        run.wait_for_popover()
        time.sleep(GOES_ON)
        pointer.move(run.window, *at)
    finally:
        pointer.release()
    time.sleep(CLICK_AFTER)
    pointer.click(run.window, *at)


def held_then_clicked(run, pointer, at):
    """A press held through the delay, then a click soon after its release."""
    pointer.press(run.window, *at)
    time.sleep(HOLD)
    pointer.release()
    time.sleep(0.12)
    pointer.click(run.window, *at)


class DeliberateApproval(TransactionTestCase):
    run_name = "approval-input"

    @classmethod
    def setUpClass(cls):
        # Ended after the class, and at once when a later step here fails.
        cls.wallet = cls.enterClassContext(ApprovalRun(cls.run_name))
        start_accessibility_bus(cls.wallet.desktop)
        cls.wallet.start()
        cls.chain = cls.wallet.chain

    def request_for(self, kind, text):
        if kind == "sign":
            return "personal_sign", [message(text), ACCOUNT]
        if kind == "connect":
            return "eth_requestAccounts", []
        return "eth_sendTransaction", transfer(ETHER)

    def approve_deliberately(self, kind, tag, text):
        """A click on "Approve" once it is enabled: the request goes through."""
        run = self.wallet
        run.approve_at = run.wait_until_approvable()
        run.click_at(*run.approve_at)
        signed = message(text) if kind == "sign" else None
        self.assert_went_through(tag, kind, signed, run.value(tag))

    def trial(self, tag, kind, user, shows):
        run = self.wallet
        method, params = self.request_for(kind, tag)
        if kind == "connect":
            # The stored wallet, no longer connected: its home screen offers "Connect wallet".
            self.assertEqual(run.request("disconnect", "quill_disconnect").get("value", "failed"), None)
        results_before = len(run.wallet_commands("wallet_result"))
        run.trial_mark = run.visibility_calls()
        run.send_on_key(tag, method, params)
        user(run)
        run.wait_for_dialog(run.trial_mark)
        self.assert_review_standing(tag, shows, results_before)
        self.approve_deliberately(kind, tag, tag)

    def test_typing_holding_and_clicking_never_approve(self):
        self.wallet.approve_at = None
        trials = [
            # [tag, request, what the user does once the first key went to the market page, review text]
            ("words", "sign", typed("type", *TYPING, "rare cat pack for trade"), "words"),
            ("words-and-return", "send", typed("type", *TYPING, "blue dragon", "key", "Return"), RECIPIENT),
            ("late-return", "sign", typed("type", *TYPING, "gold", "sleep", "0.6", "key", "Return"), "late-return"),
            ("held-return", "send", held("Return", 2.5), RECIPIENT),
            ("held-space", "sign", held("space", 2.5), "held-space"),
            ("double-click", "send", clicked_at_once, RECIPIENT),
            ("login-form-sign", "sign", filled_in_login_form, "login-form-sign"),
            ("login-form-send", "send", filled_in_login_form, RECIPIENT),
            ("login-form-connect", "connect", filled_in_login_form, ACCOUNT),
        ]
        for tag, kind, user, shows in trials:
            with self.subTest(tag):
                self.trial(tag, kind, user, shows)

    def test_clicks_the_wheel_and_input_held_from_the_market_page_never_approve(self):
        run = self.wallet
        pointer = XTestPointer(run.desktop.display)
        self.addCleanup(pointer.close)
        trials = [
            # [tag, request, what the user does, its press on the market page opening the review, review text]
            ("click-game-sign", "sign", click_game(), "click-game-sign"),
            ("click-game-send", "send", click_game(), RECIPIENT),
            ("held-through", "sign", click_game(then=held_then_clicked), "held-through"),
            ("wheel", "sign", wheel_turned, "wheel"),
            ("shift-released", "sign", shift_held(click_while_held=False), "shift-released"),
            ("shift-held", "send", shift_held(click_while_held=True), RECIPIENT),
            ("press-from-the-market", "sign", pressed_on_the_market, "press-from-the-market"),
        ]
        for tag, kind, clicks, shows in trials:
            with self.subTest(tag):
                method, params = self.request_for(kind, tag)
                at = self.approve_position(f"{tag}-where", method, params)
                results_before = len(run.wallet_commands("wallet_result"))
                mark = run.visibility_calls()
                run.send_on_press(tag, method, params)
                clicks(run, pointer, at)
                run.wait_for_dialog(mark)
                self.assert_review_standing(tag, shows, results_before)
                self.approve_deliberately(kind, tag, tag)

    def approve_position(self, tag, method, params):
        """Where Approve lies on the review of this request: shown once and closed with Escape."""
        run = self.wallet
        mark = run.visibility_calls()
        run.send(tag, method, params)
        run.wait_for_dialog(mark)
        at = run.wait_until_approvable()
        run.keys("Escape")
        self.assertEqual(run.outcome(tag)["error"], CANCELLED)
        run.wait_for_popover(shown=False)
        return at

    def test_a_line_says_why_approve_waits_until_it_can_be_pressed(self):
        run = self.wallet
        mark = run.visibility_calls()
        # A key held down with auto-repeat: the review waits as long as it is down.
        run.key_repeat(True)
        try:
            run.send_on_key("waiting", "personal_sign", [message("waiting"), ACCOUNT])
            run.user("keydown", "x")
            try:
                run.wait_for_dialog(mark)
                self.wait_for_lines(lambda lines: WAITING in lines, "the waiting line")
                # The button keeps its label as its name (the style sets it in capitals).
                buttons = [text for text, role, *_ in screen_elements(run.desktop) if role == "push button"]
                self.assertIn("APPROVE", buttons)
            finally:
                run.user("keyup", "x")
        finally:
            run.key_repeat(False)
        run.approve_at = run.wait_until_approvable()
        self.wait_for_lines(lambda lines: WAITING not in lines and "SIGN MESSAGE" in lines, "no waiting line")
        self.approve_deliberately("sign", "waiting", "waiting")

    def wait_for_lines(self, test, what):
        seen = []

        def shown():
            seen[:] = screen_lines(self.wallet.desktop)
            return test(seen)
        try:
            self.wallet.desktop.wait_until(shown, f"the wallet showing {what}")
        except AssertionError:
            raise AssertionError(f"the wallet did not show {what}; it shows {seen}")

    def test_long_reviews_keep_approve_and_reject_in_view_in_the_smallest_window(self):
        run = self.wallet
        size = window_geometry(run.desktop, run.window)[2:]
        self.addCleanup(resize_window, run.desktop, run.window, *size)
        resize_window(run.desktop, run.window, *SMALLEST_WINDOW)
        long_text = "A term of the market's sign-in, in a long line. " * 150
        long_data = "0x" + "ab" * 3000
        trials = [
            # [tag, request, parameters, text the signature covers]
            ("long-message", "sign", [message(long_text), ACCOUNT], long_text),
            ("long-data", "send", [{**transfer(ETHER)[0], "data": long_data}], None),
            ("plain-send", "send", transfer(ETHER), None),
        ]
        for tag, kind, params, text in trials:
            with self.subTest(tag):
                method = "personal_sign" if kind == "sign" else "eth_sendTransaction"
                mark = run.visibility_calls()
                run.send(tag, method, params)
                run.wait_for_dialog(mark)
                run.shot(f"{tag}-smallest")
                assert_buttons_whole(run.desktop, run.window)
                self.approve_deliberately(kind, tag, text)

    def test_a_swapped_request_is_not_approved_by_the_click_meant_for_the_first(self):
        run = self.wallet
        results_before = len(run.wallet_commands("wallet_result"))
        mark = run.visibility_calls()
        run.send_on_key("first", "personal_sign", [message("first"), ACCOUNT])
        run.user("type", "s")
        run.wait_for_dialog(mark)
        approve_at = run.wait_until_approvable()
        # The first review can be approved now; the page swaps it out just as the user clicks. The
        # click comes from this process: xdotool's start alone can outlast the second's delay.
        pointer = XTestPointer(run.desktop.display)
        self.addCleanup(pointer.close)
        mark = run.visibility_calls()
        run.swap_in("second", "personal_sign", [message("second"), ACCOUNT])
        self.assertEqual(run.outcome("first")["error"], CANCELLED)
        run.wait_for_command("wallet_visible", {"visible": True}, after=mark)
        pointer.click(run.window, *approve_at)
        run.wait_for_dialog(mark)
        self.assert_review_standing("second", "second", results_before + 1)
        self.approve_deliberately("sign", "second", "second")

    def test_a_swapped_review_is_on_the_screen_for_a_moment_before_a_click_counts_on_a_loaded_machine(self):
        """Beside two CPU-bound processes per core, the second review's own words are on the screen
        (captured every 20 ms) SEEN_FOR before a click on its Approve counts or it shows armed."""
        run = self.wallet
        (first, _), (second, approve_at) = self.review_image("first-seen"), self.review_image("second-seen")
        second_words = signature(second, first)
        armed_ink = [point for point in accent_signature(second) if abs(point[1] - approve_at[1]) < ROW_MARGIN]
        pointer = XTestPointer(run.desktop.display)
        self.addCleanup(pointer.close)
        watch = FrameWatch(run.desktop, run.window)
        self.addCleanup(watch.close)
        trials = [
            # [tag, seconds after the second review's words came on the screen that the user clicks, or None]
            ("click-after-0.3", 0.3),
            ("click-after-0.7", 0.7),
            ("no-click", None),
        ]
        with CpuLoad(2), ahead_of_load():
            for tag, click_after in trials:
                with self.subTest(tag):
                    results_before = len(run.wallet_commands("wallet_result"))
                    mark = run.visibility_calls()
                    run.send(f"{tag}-first", "personal_sign", [message("first-seen"), ACCOUNT])
                    run.wait_for_dialog(mark)
                    run.wait_until_approvable()
                    run.swap_in(tag, "personal_sign", [message("second-seen"), ACCOUNT])
                    # The words came on the screen after `unseen` and by `seen`.
                    unseen, seen = watch.wait_for(lambda frame: share_shown(frame, second_words) >= SHOWS,
                                                  "the second review's words")
                    self.assertEqual(run.outcome(f"{tag}-first")["error"], CANCELLED)
                    if click_after is None:
                        unarmed, _ = watch.wait_for(lambda frame: share_shown(frame, armed_ink) >= SHOWS / 2,
                                                    "the second review's Approve armed")
                        self.assertGreaterEqual(unarmed - seen, SEEN_FOR, "Approve armed on the screen too soon")
                    else:
                        time.sleep(max(0.0, seen + click_after - time.monotonic()))
                        pointer.click(run.window, *approve_at)
                        # The probe means something only if it surely came before the words were
                        # on the screen that long.
                        self.assertLess(time.monotonic() - unseen, SEEN_FOR, "the test's own click came late")
                        self.assert_review_standing(tag, "second-seen", results_before + 1)
                    self.approve_deliberately("sign", tag, "second-seen")

    def review_image(self, text):
        """The window showing the review of a personal_sign of `text` once it can be approved, and
        where its Approve lies; the review is then closed with Escape."""
        run = self.wallet
        mark = run.visibility_calls()
        run.send(text, "personal_sign", [message(text), ACCOUNT])
        run.wait_for_dialog(mark)
        approve_at = run.wait_until_approvable()
        run.wait_for_repaint(None)
        image = run.image()
        run.keys("Escape")
        self.assertEqual(run.outcome(text)["error"], CANCELLED)
        run.wait_for_popover(shown=False)
        return image, approve_at

    def test_shift_tab_walks_stay_in_the_wallet_and_escape_still_ends_the_dialog(self):
        run = self.wallet
        screens = [
            ("sign-review", "personal_sign", [message("walk"), ACCOUNT]),
            ("send-review", "eth_sendTransaction", transfer(ETHER)),
            ("home", "quill_openWallet", []),
        ]
        for tag, method, params in screens:
            with self.subTest(tag):
                heard = len(run.market_keys())
                mark = run.visibility_calls()
                run.send(tag, method, params)
                run.wait_for_dialog(mark)
                run.user("key", "--delay", "40", *["shift+Tab"] * 25, *["Tab"] * 5, "type", "--delay", "40", "zq")
                # The focused control wears its ring.
                run.shot(f"{tag}-walked")
                run.user("key", "Escape")
                escaped = time.monotonic()
                self.assertEqual(run.outcome(tag)["error"], CANCELLED)
                # At once, not at the dialog's time-out.
                self.assertLess(time.monotonic() - escaped, 30)
                run.wait_for_popover(shown=False)
                self.assertEqual(run.market_keys()[heard:], [])
        self.assertEqual(self.sent(), [])


if __name__ == "__main__":
    unittest.main()
