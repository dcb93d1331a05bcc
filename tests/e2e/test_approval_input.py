"""Approvals only by the user's deliberate act, with real X input: a market page that asks the wallet
the moment the user types in its search field while the user goes on typing, clicking or holding a
key; a page that swaps its request for another under the user's click; Shift+Tab walks that must
stay in the wallet, with keys that must never reach the market page."""
import subprocess
import time
import unittest

from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.transactions import ACCOUNT, CANCELLED, RECIPIENT, TransactionRun, TransactionTestCase, transfer
from tests.e2e.harness.wallet import WalletRun
from tests.e2e.harness.xtest import XTestPointer

ETHER = 10 ** 18
# Inside the market page's search field.
SEARCH = (120, 40)
# A typist's pace, a key every 120 ms.
TYPING = ["--delay", "120"]


def message(text):
    return "0x" + text.encode().hex()


class ApprovalRun(TransactionRun):
    """A TransactionRun whose market page asks the wallet on the user's key press."""

    def __init__(self, name):
        super().__init__(name)
        self.market_page = fixture("approval", "market.html")

    def _tag(self, tag):
        self.sends += 1
        self.tags[tag] = f"{tag}#{self.sends}"
        return self.tags[tag]

    def send_on_key(self, tag, method, params):
        """The market page sends this request on the next key-down in its search field, which then
        has the focus."""
        queued = self._tag(tag)
        self.requests.queue.put({"tag": queued, "method": method, "params": list(params), "on_key": True})
        WalletRun.outcome(self, f"{queued}:armed")
        self.click_at(*SEARCH)

    def swap_in(self, tag, method, params):
        """The market page withdraws its open requests with a route change and sends this one at once."""
        self.requests.queue.put({"tag": self._tag(tag), "method": method, "params": list(params), "swap": True})

    def market_keys(self):
        """Every key-down the market page has heard."""
        tag = self._tag("keys")
        self.requests.queue.put({"tag": tag, "keys": True})
        return WalletRun.outcome(self, tag)["keys"]

    def user(self, *actions):
        """Real X input in one xdotool run, timed as a user's (its `sleep`s are the user's pauses)."""
        self.desktop.xdotool(*actions)

    def key_repeat(self, on):
        args = ["r", "rate", "300", "30"] if on else ["r", "off"]
        subprocess.run(["xset", *args], env=self.desktop.env(), check=True, timeout=30)


def typed(*actions):
    return lambda run: run.user(*actions)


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


class DeliberateApproval(TransactionTestCase):
    run_name = "approval-input"

    @classmethod
    def setUpClass(cls):
        cls.wallet = ApprovalRun(cls.run_name).__enter__()
        cls.wallet.start()
        cls.chain = cls.wallet.chain

    def request_for(self, kind, text):
        if kind == "sign":
            return "personal_sign", [message(text), ACCOUNT]
        return "eth_sendTransaction", transfer(ETHER)

    def approve_deliberately(self, kind, tag, text):
        """A click on "Approve" once it is enabled: the request goes through."""
        run = self.wallet
        run.approve_at = run.wait_until_approvable()
        run.click_at(*run.approve_at)
        self.assert_went_through(tag, kind, message(text), run.value(tag))

    def trial(self, tag, kind, user, shows):
        run = self.wallet
        method, params = self.request_for(kind, tag)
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
        ]
        for tag, kind, user, shows in trials:
            with self.subTest(tag):
                self.trial(tag, kind, user, shows)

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
