"""The popover shows only the dialog of now, with real X input: the window captured every 20 ms as
each new dialog comes up never shows a pixel of the one before it (the words of a new wallet's
backup, an earlier review with its Approve enabled); and a review that the market page swaps in
under the user's click, on a machine whose every core is busy, has been on the screen for most of
a second before a click approves it."""
import time
import unittest

from tests.e2e.harness.cpu_load import CpuLoad
from tests.e2e.harness.frame_watch import FrameWatch, accent_signature, share_shown, signature
from tests.e2e.harness.transactions import ACCOUNT, RECIPIENT
from tests.e2e.harness.wallet import WalletRun
from tests.e2e.harness.xtest import XTestPointer
from tests.e2e.test_approval_input import ApprovalRun, message

# A capture showing this share of an earlier dialog's own ink shows that dialog.
SHOWS_EARLIER = 0.5
# How long an enabled Approve must stay away once a new review is first on the screen; the delay is a
# second from there.
SEEN_BEFORE_APPROVAL = 0.9
# Clicks on the Approve button every 50 ms, as a user who clicks as soon as something appears.
CLICK_INTERVAL = 0.05


def settled(run):
    """The window once the dialog on it holds still."""
    run.wait_for_repaint(None)
    return run.image()


class NewWallet(WalletRun):
    """A WalletRun whose new wallet is funded once it exists."""

    def fund(self, address):
        self.chain.rpc("anvil_setBalance", [address, hex(10 ** 21)])


class NoEarlierFrame(unittest.TestCase):
    def setUp(self):
        self.run = self.enterContext(NewWallet("popover-frames"))
        self.run.start()
        self.watch = FrameWatch(self.run.desktop, self.run.window)
        self.addCleanup(self.watch.close)

    def backup_saved(self):
        """Creates a wallet and ends the dialog on its backup ("I saved my backup"); gives the
        backup screen."""
        run = self.run
        drawn = run.screens_drawn()
        run.send("connect", "eth_requestAccounts")
        run.wait_for_screen(drawn)
        run.wait_for_popover()
        drawn, before = run.screens_drawn(), run.image()
        run.keys("Return")
        run.wait_for_screen(drawn, protected=True, since=before)
        run.wait_until_approvable()
        backup = settled(run)
        run.keys("Tab", "Return")
        self.address = run.outcome("connect")["value"][0]
        run.fund(self.address)
        run.wait_for_popover(shown=False)
        return backup

    def review_approved(self):
        """A sign review, approved once it can be; gives the review as it was with Approve enabled."""
        run = self.run
        run.send("sign", "personal_sign", [message("earlier"), self.address])
        run.wait_for_popover()
        approve_at = run.wait_until_approvable()
        review = settled(run)
        run.click_at(*approve_at)
        self.assertIn("value", run.outcome("sign"))
        run.wait_for_popover(shown=False)
        return review

    def test_a_new_dialog_never_shows_the_one_before(self):
        cases = [
            # [case, how the earlier dialog is shown and ended, the next request]
            ("backup, then a sign review", self.backup_saved,
             lambda: ("personal_sign", [message("next"), self.address])),
            ("a sign review, then a send's review", self.review_approved,
             lambda: ("eth_sendTransaction", [{"from": self.address, "to": RECIPIENT, "value": hex(10 ** 15)}])),
        ]
        for case, earlier, next_request in cases:
            with self.subTest(case):
                run = self.run
                before = earlier()
                method, params = next_request()
                self.watch.frames = []
                run.send("next", method, params)
                up = self.watch.watch_show()
                run.wait_until_approvable()
                now = settled(run)
                earlier_ink = signature(before, now)
                earlier_approve = accent_signature(before)
                self.assertGreater(len(earlier_ink), 20, f"{case}: the earlier dialog has ink of its own")
                for frame in self.watch.frames:
                    at = f"{case}: the capture {frame.at - up:+.3f} s from the popover's coming up"
                    self.assertLess(share_shown(frame, earlier_ink), SHOWS_EARLIER, f"{at} shows the earlier dialog")
                    if frame.at < up + SEEN_BEFORE_APPROVAL:
                        self.assertLess(share_shown(frame, earlier_approve), SHOWS_EARLIER,
                                        f"{at} shows an enabled Approve")
                run.keys("Escape")
                self.assertIn("error", run.outcome("next"))
                run.wait_for_popover(shown=False)


class ReviewSeenUnderLoad(unittest.TestCase):
    """A review swapped in under the user's click, with two CPU-bound processes per core."""

    def setUp(self):
        self.run = self.enterContext(ApprovalRun("popover-seen"))
        self.run.start()

    def test_a_swapped_review_is_on_the_screen_for_most_of_a_second_before_a_click_approves(self):
        run = self.run
        mark = run.visibility_calls()
        run.send_on_key("first", "personal_sign", [message("first"), ACCOUNT])
        run.user("type", "s")
        run.wait_for_dialog(mark)
        approve_at = run.wait_until_approvable()
        first = settled(run)
        pointer = XTestPointer(run.desktop.display)
        self.addCleanup(pointer.close)
        watch = FrameWatch(run.desktop, run.window)
        self.addCleanup(watch.close)
        with CpuLoad(2):
            mark = run.visibility_calls()
            run.swap_in("second", "personal_sign", [message("the second review"), ACCOUNT])
            self.assertIn("error", run.outcome("first"))
            # From here the user clicks Approve every 50 ms and the window is captured between clicks.
            clicks = []
            deadline = time.monotonic() + 120
            while not run.arrived("second"):
                if time.monotonic() > deadline:
                    raise AssertionError("no click approved the second review within 120 s")
                pointer.click(run.window, *approve_at)
                clicks.append(time.monotonic())
                watch.capture()
                time.sleep(CLICK_INTERVAL)
        second = settled(run)
        second_ink = signature(second, first)
        self.assertGreater(len(second_ink), 20, "the second review has ink of its own")
        on_screen = next((f.at for f in watch.frames if share_shown(f, second_ink) >= SHOWS_EARLIER), None)
        self.assertIsNotNone(on_screen, "no capture showed the second review")
        self.assertIn("value", run.outcome("second"))
        # A click that counts runs the approval's context read; the ones after it meet a disabled
        # button. So the click that approved is at the latest the last one sent before that read.
        shown_us = next(c["received_us"] for c in run.wallet_commands("wallet_visible")[mark:]
                        if c["args"] == {"visible": True})
        read = next(c["received_us"] for c in run.wallet_commands("wallet_context")
                    if c["received_us"] > shown_us) / 1e6
        counted = max(c for c in clicks if c <= read)
        self.assertGreaterEqual(counted - on_screen, SEEN_BEFORE_APPROVAL,
                                f"the second review was on the screen {counted - on_screen:.3f} s before the "
                                f"click that approved it ({len(clicks)} clicks, the approval read "
                                f"{read - on_screen:.3f} s after it was on the screen)")

if __name__ == "__main__":
    unittest.main()
