"""The wallet's secrets stay in the wallet page: across a create with its backup, the profile's
lock, a backup shown again, removals and imports of a phrase and of a private key, no secret is
in what the pages wrote to the console, in a command other than the vault's storage_set, or in a
URL a page requested. Between the steps the program is quit the way a user quits it and started
again: the session comes back from the marker, and not after the lock."""
import json
import re
import unittest

from tests.e2e.harness.wallet import CANCELLED, KEY, KEY_ADDRESS, PHRASE, PHRASE_ADDRESS, VAULT_KEY, WalletRun, viem

MARKER_KEY = "quillmarket.wallet.active.v1"


def secret_patterns(secret):
    """What would give a secret away: two of its words next to each other in any framing (the
    whole phrase, a list of its words), or its key in hex, with or without 0x, in any case."""
    if secret["kind"] == "mnemonic":
        words = secret["value"].split(" ")
        patterns = [rf"\b{a}\W+{b}\b" for a, b in zip(words, words[1:])]
    else:
        patterns = []
    private_key = viem("privateKey", secret=secret)
    return [re.compile(p, re.IGNORECASE) for p in patterns + [re.escape(private_key[2:])]]


class SecretStaysInThePage(unittest.TestCase):
    def wait_for_next_screen(self, run, *keys, protected=False, approving=False):
        """Presses the keys (on a screen that can approve, once it can) and waits for the next screen."""
        drawn, before = run.screens_drawn(), run.image()
        if approving:
            run.press_when_approvable(*keys)
        else:
            run.keys(*keys)
        run.wait_for_screen(drawn, protected=protected, since=before)

    def assert_value(self, outcome, expected):
        self.assertEqual(outcome.get("value"), expected, outcome)

    def open_home(self, run, tag):
        drawn = run.screens_drawn()
        run.send(tag, "quill_openWallet")
        run.wait_for_screen(drawn)
        run.wait_for_popover()

    def import_secret(self, run, text):
        """From "Your local wallet": Import wallet (past "Create wallet"), type the secret, Import wallet."""
        self.wait_for_next_screen(run, "Tab", "Tab", "Return", protected=True, approving=True)
        run.type(text)
        run.keys("Tab", "Return")

    def lock(self, run):
        """The profile sheet's ACCOUNT tab (End on the focused tab list), then past COPY, the
        profile link and SHOW BACKUP to LOCK WALLET."""
        self.open_home(run, "profile")
        run.keys("End")
        run.shot("account")
        run.keys("Tab", "Tab", "Tab", "Tab", "Return")
        self.assertEqual(run.outcome("profile")["error"], CANCELLED)
        run.wait_for_popover(shown=False)

    def show_backup_and_remove(self, run, tag):
        """From "Your wallet" (stored, not connected): Show backup and back, then Remove."""
        self.open_home(run, tag)
        self.wait_for_next_screen(run, "Tab", "Tab", "Return", protected=True, approving=True)  # past "Connect wallet"
        run.shot("backup-again")
        self.wait_for_next_screen(run, "Return")  # "I saved my backup": home again
        self.wait_for_next_screen(run, "Tab", "Tab", "Tab", "Return", approving=True)  # past "Connect wallet" and "Show backup"
        run.type("REMOVE")
        self.wait_for_next_screen(run, "Tab", "Return")
        run.shot("removed")

    def test_secrets_stay_in_the_page_and_the_session_follows_the_marker(self):
        with WalletRun("secret") as run:
            run.start()
            run.send("connect", "eth_requestAccounts")
            run.wait_for_screen(0)
            run.wait_for_popover()
            self.wait_for_next_screen(run, "Tab", "Return", protected=True, approving=True)  # "Create wallet"
            run.shot("backup")
            stored = next(c["args"]["value"] for c in run.wallet_commands("storage_set")
                          if c["args"]["key"] == VAULT_KEY)
            created = json.loads(stored)
            run.press_when_approvable("Tab", "Return")  # "I saved my backup"
            address = viem("address", secret=created)
            self.assert_value(run.outcome("connect"), [address])
            run.wait_for_popover(shown=False)

            # Quit and started again: connected from the marker.
            run.stop()
            run.start()
            self.assert_value(run.request("restored", "eth_accounts"), [address])

            self.lock(run)
            self.assertIn({"key": MARKER_KEY, "value": "0"},
                          [c["args"] for c in run.wallet_commands("storage_set")])
            self.assertIn(["accountsChanged", []], run.events())
            run.stop()
            run.start()
            self.assert_value(run.request("locked", "eth_accounts"), [])

            self.show_backup_and_remove(run, "first-removal")
            self.import_secret(run, PHRASE)
            self.assert_value(run.outcome("first-removal"), PHRASE_ADDRESS)
            self.lock(run)
            self.show_backup_and_remove(run, "second-removal")
            self.import_secret(run, KEY)
            self.assert_value(run.outcome("second-removal"), KEY_ADDRESS)
            run.stop()

            console = run.console()
            commands = run.commands()
            urls = [r["url"] for r in run.requests_made()]
            chain_traffic = [path + " " + body.decode(errors="replace") for _, path, body in run.chain.bodies]
            market_paths = [path for _, path in run.market.requests]

        # The logs do see what they should: the market page's console line, the wallet's own page.
        self.assertIn("wallet market: listening", console)
        self.assertTrue(any(url.endswith("/wallet.js") for url in urls), urls)
        elsewhere = [json.dumps(c) for c in commands
                     if not (c["view"] == "wallet" and c["command"] == "storage_set" and c["args"]["key"] == VAULT_KEY)]
        for name, secret in (("created", created), ("phrase", {"kind": "mnemonic", "value": PHRASE}),
                             ("key", {"kind": "privateKey", "value": KEY})):
            for pattern in secret_patterns(secret):
                for place, texts in (("console", [console]), ("commands", elsewhere), ("urls", urls),
                                     ("chain", chain_traffic), ("market", market_paths)):
                    found = [text for text in texts if pattern.search(text)]
                    self.assertEqual(found, [], f"the {name} secret in the {place}")


if __name__ == "__main__":
    unittest.main()
