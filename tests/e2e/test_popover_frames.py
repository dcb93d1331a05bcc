"""The popover shows only the dialog of now, with real X input: the window captured every 20 ms as
each new dialog comes up never shows a pixel of the one before it (the words of a new wallet's
backup, an earlier review with its Approve enabled), and an answered review is off the screen by the
time its answer goes out."""
import unittest

from tests.e2e.harness.frame_watch import FrameWatch, accent_signature, approvable, share_shown, signature
from tests.e2e.harness.transactions import RECIPIENT
from tests.e2e.harness.wallet import WalletRun
from tests.e2e.harness.xtest import XTestPointer
from tests.e2e.test_approval_input import message

# A capture showing this share of an earlier dialog's own ink shows that dialog.
SHOWS_EARLIER = 0.5
# How long an enabled Approve must stay away once a new review is first on the screen; the delay is a
# second from there.
SEEN_BEFORE_APPROVAL = 0.9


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
        shown = []
        self.address = run.create_wallet(on_backup=lambda: shown.append(settled(run)))
        run.fund(self.address)
        return shown[0]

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
                seen = []
                for frame in self.watch.frames:
                    at = f"the capture {frame.at - up:+.3f} s from the popover's coming up"
                    if share_shown(frame, earlier_ink) >= SHOWS_EARLIER:
                        seen.append(f"{at} shows the earlier dialog")
                    elif frame.at < up + SEEN_BEFORE_APPROVAL and share_shown(frame, earlier_approve) >= SHOWS_EARLIER:
                        seen.append(f"{at} shows an enabled Approve")
                run.keys("Escape")
                self.assertIn("error", run.outcome("next"))
                run.wait_for_popover(shown=False)
                self.assertEqual(seen, [], case)

    def review_image(self, tag, text):
        """The window showing the sign review of `text` once it can be approved; the review is then
        ended with Escape."""
        run = self.run
        run.send(tag, "personal_sign", [message(text), self.address])
        run.wait_for_popover()
        run.wait_until_approvable()
        image = settled(run)
        run.keys("Escape")
        self.assertIn("error", run.outcome(tag))
        run.wait_for_popover(shown=False)
        return image

    def test_an_answered_review_leaves_the_screen_when_the_next_request_comes_at_once(self):
        """The market page sends its next request the moment it has the answer: from then on no
        capture shows the answered review."""
        run = self.run
        self.address = run.create_wallet()
        pointer = XTestPointer(run.desktop.display)
        self.addCleanup(pointer.close)
        answered = self.review_image("answered-alone", "answered")
        following = self.review_image("next-alone", "next one")
        answered_words, next_words = signature(answered, following), signature(following, answered)
        run.send("answered", "personal_sign", [message("answered"), self.address],
                 then=("next", "personal_sign", [message("next one"), self.address]))
        run.wait_for_popover()
        approve_at = run.wait_until_approvable()
        results = len(run.wallet_commands("wallet_result"))
        self.watch.frames = []
        pointer.click(run.window, *approve_at)
        # Until the next review is on the screen and can be approved.
        self.watch.wait_for(lambda frame: share_shown(frame, next_words) >= SHOWS_EARLIER and approvable(frame),
                            "the next review", keep=True)
        self.assertIn("value", run.outcome("answered"))
        # The shell's time when the page's answer came.
        answer = run.wallet_commands("wallet_result")[results]["received_us"] / 1e6
        shown = [f"{frame.asked - answer:+.3f} s" for frame in self.watch.frames
                 if frame.asked > answer and share_shown(frame, answered_words) >= SHOWS_EARLIER]
        run.keys("Escape")
        self.assertIn("error", run.outcome("next"))
        self.assertEqual(shown, [], "captures asked for after the page answered that show the answered review")


if __name__ == "__main__":
    unittest.main()
