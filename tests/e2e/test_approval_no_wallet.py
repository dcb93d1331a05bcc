"""With no wallet stored, keys meant for the market page create none, with real X input: the market
page asks to connect on the first key the user types in its fields, and what the user goes on typing
(Return and Tab included) neither creates a wallet nor shows one; a deliberate click then does."""
import unittest

from tests.e2e.harness.accessibility import screen_lines, start_accessibility_bus
from tests.e2e.harness.keyring import stored_item
from tests.e2e.harness.wallet import CANCELLED, VAULT_KEY
from tests.e2e.harness.approval_market import TYPING, ApprovalRun, filled_in_login_form, typed


class NoWalletRun(ApprovalRun):
    """An ApprovalRun whose keyring holds no wallet."""

    def set_up(self, started):
        pass


class KeysForTheMarketCreateNoWallet(unittest.TestCase):
    def setUp(self):
        self.run = self.enterContext(NoWalletRun("approval-no-wallet"))
        start_accessibility_bus(self.run.desktop)
        self.run.start()

    def screen(self):
        return [line.upper() for line in screen_lines(self.run.desktop)]

    def backup_armed(self):
        lines = self.screen()
        return "YOUR BACKUP" in lines and not any("IS AVAILABLE ONCE YOU STOP" in line for line in lines)

    def test_typing_never_creates_a_wallet_and_a_deliberate_click_does(self):
        run = self.run
        trials = [
            # [tag, what the user types, its first key sending eth_requestAccounts]
            ("ok", typed("type", *TYPING, "ok\n")),
            ("friends", typed("type", *TYPING, "hello there friends\n")),
            ("login-form", filled_in_login_form),
        ]
        for tag, user in trials:
            with self.subTest(tag):
                mark = run.visibility_calls()
                run.send_on_key(tag, "eth_requestAccounts", [])
                user(run)
                run.wait_for_dialog(mark)
                # Armed once the page has handled every key.
                run.wait_until_approvable()
                self.assertIn("YOUR LOCAL WALLET", self.screen(), tag)
                self.assertNotIn("YOUR BACKUP", self.screen(), tag)
                self.assertIsNone(stored_item(run.desktop, VAULT_KEY), tag)
                run.keys("Escape")
                self.assertEqual(run.outcome(tag)["error"], CANCELLED)
                run.wait_for_popover(shown=False)

        mark = run.visibility_calls()
        run.send("deliberate", "eth_requestAccounts")
        run.wait_for_dialog(mark)
        run.click_at(*run.wait_until_approvable())  # "Create wallet"
        # Armed only once the window has shown it: until then the window may still show "Create
        # wallet" in its accent colour.
        run.desktop.wait_until(self.backup_armed, "the new wallet's backup, ready to connect")
        self.assertIsNotNone(stored_item(run.desktop, VAULT_KEY))
        run.press_when_approvable("Tab", "Return")  # "I saved my backup"
        self.assertEqual(len(run.value("deliberate")), 1)


if __name__ == "__main__":
    unittest.main()
