"""The Transfer screen of the real wallet page, driven with real keys and clicks where a screen
reader places its controls: going back from a review says nothing; each transfer it has shown
settles its own recovery record, so a second one starts without a recovery step and an update
installs afterwards; a chain that cannot be reached is said in a sentence, on the screen and to
the market page's reads; in the smallest window the review keeps "Send ETH" and "Back" in view."""
import re
import unittest

from tests.e2e.harness.accessibility import click_control, screen_lines, start_accessibility_bus
from tests.e2e.harness.transactions import RECIPIENT, TransactionRun
from tests.e2e.harness.window_bounds import (ACCENT, SECONDARY_GROUND, SMALLEST_WINDOW, assert_buttons_whole,
                                             resize_window)
from tests.e2e.harness.updates import HeldInstall, Window, click_install, wait_for

UNREACHABLE = "The network could not be reached. Check your connection and try again."
HASH = re.compile(r"^0x[0-9a-f]{64}$")


class TransferScreen:
    """The home dialog's screens, read and clicked as a screen reader finds them."""

    def __init__(self, run):
        self.run = run

    def lines(self):
        return [line for line in screen_lines(self.run.desktop) if line]

    def wait_for(self, *wanted):
        """Waits until each of `wanted` is a line (titles and labels in any case); gives the lines."""
        seen = []

        def shown():
            seen[:] = self.lines()
            upper = [line.upper() for line in seen]
            return all(text.upper() in upper for text in wanted)
        try:
            self.run.desktop.wait_until(shown, f"the wallet showing {wanted}")
        except AssertionError:
            self.run.shot("timed-out")
            raise AssertionError(f"the wallet did not show {wanted}; it shows {seen}")
        return seen

    def fill(self, value_eth):
        """From the profile sheet: TRANSFER, then the address and the amount typed into the form,
        whose first input has the focus; "Review transfer"."""
        click_control(self.run.desktop, "TRANSFER")
        self.wait_for("Transfer ETH", "TO ADDRESS", "AMOUNT IN ETH")
        self.run.type(RECIPIENT)
        self.run.keys("Tab")
        self.run.type(value_eth)
        click_control(self.run.desktop, "Review transfer")

    def send(self, value_eth, name):
        """A transfer through the form and its review; gives the review's lines and the hash the
        submitted screen shows."""
        self.fill(value_eth)
        review = self.wait_for("Review transfer", "Send ETH")
        self.run.shot(f"{name}-review")
        self.run.press_when_approvable("Tab", "Return")
        submitted = self.wait_for("Transfer submitted")
        self.run.shot(f"{name}-submitted")
        hashes = [line for line in submitted if HASH.match(line)]
        if len(hashes) != 1:
            raise AssertionError(f"the submitted screen shows no one hash: {submitted}")
        return review, hashes[0]

    def back_to_wallet(self):
        click_control(self.run.desktop, "Back to wallet")
        self.wait_for("TRANSFER")


def opened_wallet(run, **env):
    """Starts the program on its own accessibility bus and opens the wallet on its profile sheet."""
    start_accessibility_bus(run.desktop)
    run.start(**env)
    screen = TransferScreen(run)
    run.send("open", "quill_openWallet")
    run.wait_for_popover()
    screen.wait_for("TRANSFER")
    return screen


class WalletTransfers(unittest.TestCase):
    def test_own_transfers_settle_their_record_the_chain_down_and_an_update(self):
        update = HeldInstall(self)
        with update.cdn, TransactionRun("transfer") as run:
            screen = opened_wallet(run, **update.env)

            # "Back" on the review is the user's own cancel: the fresh form says nothing of it.
            screen.fill("0.001")
            screen.wait_for("Review transfer", "Send ETH")
            click_control(run.desktop, "Back")
            lines = screen.wait_for("Transfer ETH", "Review transfer")
            self.assertNotIn("Wallet request cancelled.", lines)
            click_control(run.desktop, "Back to wallet")
            screen.wait_for("TRANSFER")

            # Each transfer is included at once (automine) and settles its record once its hash is
            # shown, so the second meets no record: no "START NEW TRANSACTION" before its review.
            for name, value_eth in (("first", "0.001"), ("second", "0.002")):
                review, transaction_hash = screen.send(value_eth, name)
                self.assertNotIn("START NEW TRANSACTION", [line.upper() for line in review])
                self.assertEqual(int(run.chain.receipt(transaction_hash)["status"], 16), 1)
                run.desktop.wait_until(lambda: run.record() is None, f"the {name} transfer's record settled")
                screen.back_to_wallet()
            self.assertEqual(len(run.chain.raw_sends()), 2)

            # The chain off the network: the form says so in a sentence, and so do the market's reads.
            with run.chain.unreachable():
                screen.fill("0.003")
                lines = screen.wait_for(UNREACHABLE)
                self.assertFalse(any("Load failed" in line for line in lines), lines)
                run.shot("chain-down")
                self.assertEqual(run.request("read", "eth_blockNumber")["error"]["message"], UNREACHABLE)
            self.assertEqual(len(run.chain.raw_sends()), 2)
            self.assertIsNone(run.record())

            # With the transfers settled, the update offered at start installs once asked for.
            run.keys("Escape")
            self.assertEqual(run.outcome("open")["error"]["code"], 4001)
            run.wait_for_popover(shown=False)
            available = wait_for(run.desktop, run.window, Window.banner_drawn, "the banner", timeout=120)
            click_install(run.desktop, run.window, available)
            update.wait_held(run.desktop)
            run.shot("installing")
            update.release()

    def test_the_review_keeps_send_and_back_in_view_in_the_smallest_window(self):
        with TransactionRun("transfer-smallest") as run:
            screen = opened_wallet(run)
            resize_window(run.desktop, run.window, *SMALLEST_WINDOW)
            screen.fill("0.001")
            screen.wait_for("Review transfer", "Send ETH")
            run.shot("smallest-review")
            assert_buttons_whole(run.desktop, run.window, {"SEND ETH": ACCENT, "BACK": SECONDARY_GROUND})
            run.press_when_approvable("Tab", "Return")
            submitted = screen.wait_for("Transfer submitted")
            self.assertEqual(len([line for line in submitted if HASH.match(line)]), 1, submitted)
            self.assertEqual(len(run.chain.raw_sends()), 1)
            run.keys("Escape")
            self.assertEqual(run.outcome("open")["error"]["code"], 4001)


if __name__ == "__main__":
    unittest.main()
