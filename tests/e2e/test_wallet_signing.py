"""The real wallet page end to end: create a wallet, connect it to the market page, sign and refuse
with real keys and clicks, and read the chain through the page; anvil is the chain."""
import json
import unittest

from tests.e2e.harness.wallet import CANCELLED, WalletRun, viem

BUSY = "Finish the current wallet request first."
VAULT_KEY = "quillmarket.wallet.v1"
MESSAGE = "Sign in to quillmarket"


def typed_data(address):
    return {
        "domain": {"name": "quillmarket", "version": "1", "chainId": 4663,
                   "verifyingContract": "0x" + "11" * 20},
        "types": {
            "EIP712Domain": [{"name": "name", "type": "string"}, {"name": "version", "type": "string"},
                             {"name": "chainId", "type": "uint256"},
                             {"name": "verifyingContract", "type": "address"}],
            "Order": [{"name": "owner", "type": "address"}, {"name": "amount", "type": "uint256"}],
        },
        "primaryType": "Order",
        "message": {"owner": address, "amount": "42"},
    }


class CreateConnectSign(unittest.TestCase):
    def test_create_connect_sign_refuse_and_read(self):
        with WalletRun("create") as run:
            run.start()

            # Create: the home dialog, then the backup of the new phrase with protection on.
            run.send("connect", "eth_requestAccounts")
            run.wait_for_screen(0)
            run.wait_for_popover()
            run.shot("home-no-wallet")
            drawn, before = run.screens_drawn(), run.image()
            run.press_when_approvable("Tab", "Return")  # "Create wallet"
            run.wait_for_screen(drawn, protected=True, since=before)
            run.shot("backup")
            stored = run.wallet_commands("storage_set")
            secret = json.loads(next(c["args"]["value"] for c in stored if c["args"]["key"] == VAULT_KEY))
            self.assertEqual(secret["kind"], "mnemonic")
            self.assertEqual(len(secret["value"].split(" ")), 12)
            run.press_when_approvable("Tab", "Return")
            connected = run.outcome("connect")
            address = viem("address", secret=secret)
            self.assertEqual(connected["value"], [address])
            run.wait_for_popover(shown=False)
            self.assertIn(["accountsChanged", [address]], run.events())

            # personal_sign, approved with Tab to "Approve" once it is enabled, and Return.
            message_hex = "0x" + MESSAGE.encode().hex()
            run.send("personal", "personal_sign", [message_hex, address])
            run.wait_for_popover()
            run.shot("review-message")
            run.press_when_approvable("Tab", "Return")
            signature = run.outcome("personal")["value"]
            self.assertTrue(viem("verifyMessage", address=address, message={"raw": message_hex},
                                 signature=signature))

            # eth_signTypedData_v4, approved the same way past its detail, which scrolls and so
            # takes a place in the tab order.
            typed = typed_data(address)
            run.send("typed", "eth_signTypedData_v4", [address, json.dumps(typed)])
            run.wait_for_popover()
            run.shot("review-typed-data")
            run.press_when_approvable("Tab", "Tab", "Return")
            signature = run.outcome("typed")["value"]
            self.assertTrue(viem("verifyTypedData", address=address, typed=typed, signature=signature))

            # Refusals: Reject (Tab past "Approve", Return), Escape, and a click on the scrim.
            for tag, refuse in (("reject", lambda: run.press_when_approvable("Tab", "Tab", "Return")),
                                ("escape", lambda: run.keys("Escape")),
                                ("scrim", run.click_corner)):
                with self.subTest(tag):
                    run.send(tag, "personal_sign", [message_hex, address])
                    run.wait_for_popover()
                    refuse()
                    self.assertEqual(self._error_of(run, tag), CANCELLED)
                    run.wait_for_popover(shown=False)

            # While a review is open: a second signing request and a chain switch fail at once.
            run.send("open", "personal_sign", [message_hex, address])
            run.wait_for_popover()
            run.send("second", "personal_sign", [message_hex, address])
            self.assertEqual(self._error_of(run, "second"), {"code": -32002, "message": BUSY})
            run.send("switch", "wallet_switchEthereumChain", [{"chainId": "0x1237"}])
            self.assertEqual(self._error_of(run, "switch"), {"code": -32000, "message": BUSY})
            run.shot("review-open")
            run.keys("Escape")
            self.assertEqual(self._error_of(run, "open"), CANCELLED)

            # Reads go through the page to anvil.
            balance = run.request("balance", "eth_getBalance", [address, "latest"])
            self.assertEqual(balance["value"], run.chain.rpc("eth_getBalance", [address, "latest"]))
            funded = run.chain.rpc("eth_accounts")[0]
            balance = run.request("funded", "eth_getBalance", [funded, "latest"])
            self.assertEqual(balance["value"], run.chain.rpc("eth_getBalance", [funded, "latest"]))
            self.assertNotEqual(balance["value"], "0x0")
            run.chain.rpc("anvil_mine", ["0x3"])
            block = run.request("block", "eth_blockNumber")
            self.assertEqual(block["value"], run.chain.rpc("eth_blockNumber"))
            self.assertNotEqual(block["value"], "0x0")

            # The phrase left the page only as the vault's storage_set value.
            commands = run.commands()
            chain_traffic = run.chain.bodies
            market_requests = run.market.requests

        carriers = [c for c in commands
                    if secret["value"] in json.dumps(c) and not (
                        c["command"] == "storage_set" and c["args"]["key"] == VAULT_KEY)]
        self.assertEqual(carriers, [])
        for words in (secret["value"], secret["value"].split(" ")[0] + " " + secret["value"].split(" ")[1]):
            self.assertFalse(any(words.encode() in body or words in path for _, path, body in chain_traffic))
            self.assertFalse(any(words in path for _, path in market_requests))

    @staticmethod
    def _error_of(run, tag):
        return run.outcome(tag)["error"]


if __name__ == "__main__":
    unittest.main()
