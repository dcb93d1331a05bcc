"""The wallet page's start-up outlasting the broker's 15 s wait for it, as on a starved machine:
the market's first request ends with the broker's error, and once the page has registered the next
request is answered and shown."""
import unittest

from tests.e2e.harness.transactions import TransactionRun

NOT_LOADED = {"code": -32602, "message": "Wallet could not load. Reopen the app."}


class SlowStart(unittest.TestCase):
    def test_a_page_that_registers_after_the_wait_serves_the_next_request(self):
        with TransactionRun("slow-start") as run:
            held = run.hold("vault-read")
            run.start(registered=False)
            run.send("first", "eth_requestAccounts")
            held.wait_held()
            first = run.outcome("first")
            self.assertEqual(first.get("error"), NOT_LOADED)
            self.assertGreaterEqual(first["ms"], 14000)
            self.assertEqual(run.wallet_commands("wallet_ready"), [])

            held.release()
            run.wait_for_command("wallet_ready")
            run.send("second", "quill_openWallet")
            run.wait_for_screen(0)
            run.wait_for_popover()
            run.shot("home-after-slow-start")
            run.keys("Escape")
            self.assertEqual(run.outcome("second").get("error", {}).get("code"), 4001)
            run.stop()


if __name__ == "__main__":
    unittest.main()
