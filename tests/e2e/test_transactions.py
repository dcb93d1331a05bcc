"""Sending transactions through the real wallet page against anvil, one test per way a stored
recovery record is reconciled: each checks the market page's answer and the chain afterwards
(transaction count, pool, balances, what reached the node) and the account's record file."""
import itertools
import json
import unittest

from tests.e2e.harness.transactions import ACCOUNT, CANCELLED, RECIPIENT, TransactionTestCase, transfer, unresolved
from tests.e2e.harness.wallet import viem

NETWORK = "Robinhood Chain"
RECOVER_TEXT = ("This request matches a previous transaction whose response was interrupted. Continue to return "
                "its existing hash. No new transaction will be signed.")
START_NEW_TEXT = "Continuing starts a NEW transaction and can charge you again."
USED_NONCE_TEXT = "The network reports this nonce was already used, but does not identify this attempted hash."
RETRY_TEXT = ("The network has not returned this transaction. Retry only its exact original bytes and nonce. "
              "This cannot create a second transaction.")
REPLACE_TEXT = "Replace the previous unconfirmed attempt with these newly reviewed fields and fees at its SAME nonce."
NONCE_USED = {"code": -32003, "message": "Previous transaction nonce was already used. Check account history and "
                                         "refresh before starting a new transaction."}
# Every test sends its own amounts, so that no two tests share an intent.
amounts = itertools.count(10**15 + 1)


def eth_text(wei):
    whole, fraction = divmod(wei, 10**18)
    fraction = f"{fraction:018d}".rstrip("0")
    return f"{whole}.{fraction} ETH" if fraction else f"{whole} ETH"


def intent(value):
    """The intent digest of a plain transfer of `value` wei to the recipient, as the wallet forms it."""
    text = json.dumps({"chainId": 4663, "from": ACCOUNT.lower(), "to": RECIPIENT.lower(), "value": str(value),
                       "data": "0x"}, separators=(",", ":"))
    return viem("keccakText", text=text)


class Sending(TransactionTestCase):
    run_name = "transactions"

    def pending_transfer(self, value):
        """With automine off, a transfer approved and answered but left in the pool."""
        self.chain.automine(False)
        transaction_hash = self.wallet.transferred("pending", value)
        self.assertEqual(self.chain.pool(), [transaction_hash])
        return transaction_hash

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

    def test_pending_then_different_request_waits_for_it(self):
        transaction_hash = self.pending_transfer(next(amounts))
        mark = self.wallet.visibility_calls()
        failed = self.wallet.request("different", "eth_sendTransaction", transfer(next(amounts)))
        self.assertEqual(failed["error"], {
            "code": -32002, "message": f"Wait for pending transaction {transaction_hash} before submitting another "
                                       "transaction on this network."})
        self.assertEqual(self.wallet.visibility_calls(), mark)
        self.assertEqual(self.chain.pool(), [transaction_hash])
        self.assertEqual(len(self.sent()), 1)
        self.assertEqual(self.wallet.record()["hash"], transaction_hash)

    def test_included_then_different_request_starts_new_at_a_fresh_nonce(self):
        first = self.wallet.transferred("first", next(amounts))
        value = next(amounts)
        mark = self.wallet.visibility_calls()
        self.wallet.send_transfer("new", value)
        mark = self.wallet.approve(mark, "start-new", shows=(START_NEW_TEXT, first))
        self.wallet.approve(mark, "confirm-new", shows=(eth_text(value),))
        second = self.wallet.value("new")
        self.assertNotEqual(second, first)
        self.assertEqual(int(self.chain.transaction(second)["nonce"], 16), self.count_before + 1)
        self.assertEqual(self.chain.transaction_count(ACCOUNT), self.count_before + 2)
        self.assertEqual(self.wallet.record()["hash"], second)

    def test_nonce_used_elsewhere_while_hash_unknown(self):
        # Approving clears the record and fails; rejecting keeps it.
        for approve in (True, False):
            with self.subTest(approve=approve):
                self.setUp()
                value = next(amounts)
                transaction_hash = self.pending_transfer(value)
                self.chain.drop(transaction_hash)
                self.chain.spend_nonce(ACCOUNT, RECIPIENT)
                record = self.wallet.record_text()
                mark = self.wallet.visibility_calls()
                self.wallet.send_transfer("used", value)
                answer = self.wallet.approve if approve else self.wallet.reject
                answer(mark, "used-nonce", shows=(USED_NONCE_TEXT, transaction_hash))
                self.assertEqual(self.wallet.outcome("used")["error"], NONCE_USED if approve else CANCELLED)
                self.assertEqual(self.wallet.record_text(), None if approve else record)
                self.assertEqual(len(self.sent()), 1)
                self.assertEqual(self.chain.transaction_count(ACCOUNT), self.count_before + 1)

    def test_dropped_then_different_request_replaces_at_the_same_nonce(self):
        transaction_hash = self.pending_transfer(next(amounts))
        previous = self.wallet.record()
        self.chain.drop(transaction_hash)
        value = next(amounts)
        mark = self.wallet.visibility_calls()
        self.wallet.send_transfer("replace", value)
        self.wallet.approve(mark, "replace", shows=(REPLACE_TEXT, transaction_hash, eth_text(value)))
        replacement = self.chain.transaction(self.wallet.value("replace"))
        self.assertEqual(int(replacement["nonce"], 16), previous["nonce"])
        for fee in ("maxFeePerGas", "maxPriorityFeePerGas"):
            self.assertGreaterEqual(int(replacement[fee], 16), int(previous[fee], 16) * 9 // 8 + 1)
        self.assertEqual(int(replacement["value"], 16), value)
        self.assertEqual(self.chain.pool(), [replacement["hash"]])
        self.assertEqual(self.wallet.record()["hash"], replacement["hash"])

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
