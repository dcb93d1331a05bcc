"""The real wallet page's session across program starts: import a phrase and a private key by
typing them, the session restored from the active marker (and not after a disconnect), removal,
a locked keyring at start, and a disconnect that a locked keyring keeps from being stored."""
import unittest

from tests.e2e.harness.keyring import lock_keyring, start_keyring
from tests.e2e.harness.transactions import ACCOUNT, store_connected_wallet
from tests.e2e.harness.wallet import KEY, KEY_ADDRESS, PHRASE_ADDRESS, VAULT_KEY, WalletRun


class Session(unittest.TestCase):
    def import_secret(self, run, text):
        """From the "Your local wallet" screen: Import wallet (past "Create wallet" once they can be
        pressed), type the secret, Import wallet."""
        drawn, before = run.screens_drawn(), run.image()
        run.press_when_approvable("Tab", "Tab", "Return")
        run.wait_for_screen(drawn, protected=True, since=before)
        run.type(text)
        run.shot("restore")
        run.keys("Tab", "Return")

    def test_import_restore_disconnect_remove_and_locked_keyring(self):
        with WalletRun("session") as run:
            run.start()
            run.send("connect", "eth_requestAccounts")
            run.wait_for_screen(0)
            run.wait_for_popover()
            # Capitals and doubled blanks are normalised away.
            self.import_secret(run, "  Test test  TEST test test test test test test test test junk")
            self.assertEqual(run.outcome("connect")["value"], [PHRASE_ADDRESS])
            run.stop()

            # Restored from the marker: no dialog needed.
            run.start()
            self.assertEqual(run.request("restored", "eth_accounts")["value"], [PHRASE_ADDRESS])
            self.assertEqual(run.request("disconnect", "quill_disconnect")["value"], None)
            run.stop()

            # Not restored after a disconnect; the stored wallet is offered, and removed.
            run.start()
            self.assertEqual(run.request("after-lock", "eth_accounts")["value"], [])
            run.send("open", "quill_openWallet")
            run.wait_for_screen(0)
            run.wait_for_popover()
            run.shot("not-connected")
            drawn, before = run.screens_drawn(), run.image()
            run.press_when_approvable("Tab", "Tab", "Tab", "Return")  # past "Connect wallet" and "Show backup"
            run.wait_for_screen(drawn, since=before)
            run.type("REMOVE")
            run.shot("remove")
            drawn, before = run.screens_drawn(), run.image()
            run.keys("Tab", "Return")
            run.wait_for_screen(drawn, since=before)
            run.shot("removed")
            deleted = [c["args"]["key"] for c in run.wallet_commands("storage_delete")]
            self.assertIn(VAULT_KEY, deleted)

            # The same dialog goes on to import a private key.
            self.import_secret(run, KEY)
            self.assertEqual(run.outcome("open")["value"], KEY_ADDRESS)
            self.assertIn(["accountsChanged", [KEY_ADDRESS]], run.events())
            run.stop()

            # A locked keyring: the page cannot read its marker, shows "Wallet unavailable" and
            # never registers, so the market's request ends on the broker's side.
            lock_keyring(run.desktop)
            run.start(registered=False)
            run.send("unavailable", "eth_requestAccounts")
            run.wait_for_command("wallet_visible", {"visible": True})
            run.wait_for_popover()
            run.shot("unavailable")
            failed = run.outcome("unavailable")
            self.assertEqual(failed["error"]["message"], "Wallet could not load. Reopen the app.")
            self.assertGreaterEqual(failed["ms"], 14000)
            self.assertEqual(run.wallet_commands("wallet_ready"), [])

    def test_a_disconnect_the_locked_keyring_cannot_store_changes_nothing(self):
        def accounts_changed():
            return [event for event in run.events() if event[0] == "accountsChanged"]

        with WalletRun("locked-disconnect") as run:
            store_connected_wallet(run.desktop)
            run.start()
            self.assertEqual(run.request("connected", "eth_accounts")["value"], [ACCOUNT])
            told = accounts_changed()
            lock_keyring(run.desktop)
            failed = run.request("locked", "quill_disconnect")
            self.assertEqual(failed["error"]["message"], "The local wallet could not complete this request.")
            # The page, the market and the next start all keep the connection.
            self.assertEqual(run.request("still", "eth_accounts")["value"], [ACCOUNT])
            self.assertEqual(accounts_changed(), told)
            run.stop()
            start_keyring(run.desktop)
            run.start()
            self.assertEqual(run.request("restarted", "eth_accounts")["value"], [ACCOUNT])

            # Unlocked, the disconnect holds and is told.
            self.assertEqual(run.request("disconnect", "quill_disconnect")["value"], None)
            self.assertIn(["accountsChanged", []], accounts_changed())
            run.stop()
            run.start()
            self.assertEqual(run.request("after", "eth_accounts")["value"], [])


if __name__ == "__main__":
    unittest.main()
