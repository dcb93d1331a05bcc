"""Sending transactions through the real wallet page against anvil: a plain transfer, and an
identical request after an earlier one's answer was lost or its transaction dropped, a send that
times out and the acknowledgement of a record. Each checks the market page's answer and the chain
afterwards (transaction count, pool, balances, what reached the node) and the account's record file.
A different request after an earlier one is test_transaction_changes."""
import itertools
import json
import unittest

from tests.e2e.harness.transactions import ACCOUNT, RECIPIENT, TransactionTestCase, eth_text, unresolved
from tests.e2e.harness.wallet import viem

NETWORK = "Robinhood Chain"
RECOVER_TEXT = ("This request matches a previous transaction whose response was interrupted. Continue to return "
                "its existing hash. No new transaction will be signed.")
RETRY_TEXT = ("The network has not returned this transaction. Retry only its exact original bytes and nonce. "
              "This cannot create a second transaction.")
# Every test sends its own amounts, so that no two tests share an intent.
amounts = itertools.count(10**15 + 1)


def intent(value):
    """The intent digest of a plain transfer of `value` wei to the recipient, as the wallet forms it."""
    text = json.dumps({"chainId": 4663, "from": ACCOUNT.lower(), "to": RECIPIENT.lower(), "value": str(value),
                       "data": "0x"}, separators=(",", ":"))
    return viem("keccakText", text=text)


class Sending(TransactionTestCase):
    run_name = "transactions"

    def test_transfer_approved_and_mined(self):
        value = next(amounts)
        balance_before = self.chain.balance(RECIPIENT)
        transaction_hash = self.wallet.transferred("plain", value, shows=(NETWORK, ACCOUNT, RECIPIENT, eth_text(value)))
        mined = self.chain.transaction(transaction_hash)
        self.assertIsNotNone(mined["blockHash"])
        self.assertEqual((mined["from"], mined["to"], int(mined["value"], 16), mined["input"]),
                         (ACCOUNT.lower(), RECIPIENT.lower(), value, "0x"))
        self.assertEqual(self.chain.transaction_count(ACCOUNT), self.count_before + 1)
        self.assertEqual(self.chain.balance(RECIPIENT), balance_before + value)
        self.assertEqual(self.chain.pool(), [])
        self.assertEqual(len(self.sent()), 1)
        # The record of the send, written before it, stays until the market page acknowledges it.
        expected = {"hash": transaction_hash, "intent": intent(value), "nonce": self.count_before,
                    "gas": hex(25200), "maxFeePerGas": mined["maxFeePerGas"],
                    "maxPriorityFeePerGas": mined["maxPriorityFeePerGas"],
                    "transaction": {"to": RECIPIENT, "value": hex(value), "data": "0x"}}
        self.assertEqual(self.wallet.record_text(), json.dumps(expected, separators=(",", ":")))

    def test_lost_answer_then_identical_request_recovers_the_same_hash(self):
        value = next(amounts)
        fault = self.chain.fault_next_send("lose")
        answer = self.wallet.transfer_approved("lost", value)
        transaction_hash = fault.wait_forwarded()["result"]
        self.assertEqual(answer["error"], unresolved(transaction_hash))
        self.assertEqual(self.wallet.record()["hash"], transaction_hash)
        balance = self.chain.balance(RECIPIENT)

        mark = self.wallet.visibility_calls()
        self.wallet.send_transfer("again", value)
        self.wallet.approve(mark, "recover", shows=(RECOVER_TEXT, transaction_hash, "INCLUDED"))
        self.assertEqual(self.wallet.value("again"), transaction_hash)
        self.assertEqual(len(self.sent()), 1)
        self.assertEqual(self.chain.transaction_count(ACCOUNT), self.count_before + 1)
        self.assertEqual(self.chain.balance(RECIPIENT), balance)

    def test_dropped_then_identical_request_retries_the_same_bytes(self):
        value = next(amounts)
        transaction_hash = self.pending_transfer(value)
        self.chain.drop(transaction_hash)
        self.assertEqual(self.chain.pool(), [])

        mark = self.wallet.visibility_calls()
        self.wallet.send_transfer("retry", value)
        self.wallet.approve(mark, "retry", shows=(RETRY_TEXT, transaction_hash))
        self.assertEqual(self.wallet.value("retry"), transaction_hash)
        first, second = self.sent()
        self.assertEqual(second, first)
        self.assertEqual(self.chain.pool(), [transaction_hash])
        self.chain.mine()
        self.assertEqual(self.chain.transaction_count(ACCOUNT), self.count_before + 1)

    def test_send_time_out_leaves_the_record(self):
        fault = self.chain.fault_next_send("hold")
        try:
            answer = self.wallet.transfer_approved("slow", next(amounts))
        finally:
            fault.release()
        transaction_hash = fault.wait_forwarded()["result"]
        self.assertEqual(answer["error"], unresolved(transaction_hash))
        self.assertGreaterEqual(answer["ms"], 30000)
        self.assertEqual(self.wallet.record()["hash"], transaction_hash)

    def test_acknowledgement_deletes_only_the_recorded_hash(self):
        transaction_hash = self.wallet.transferred("saved", next(amounts))
        for acknowledged, kept in ((f"0x{'f' * 64}", True), ("0x" + transaction_hash[2:].upper(), False)):
            with self.subTest(acknowledged=acknowledged):
                self.assertEqual(self.wallet.acknowledge(acknowledged, "ack")["value"], None)
                self.assertEqual(self.wallet.record() is not None, kept)


if __name__ == "__main__":
    unittest.main()
