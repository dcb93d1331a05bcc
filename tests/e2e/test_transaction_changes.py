"""A different transaction request after an earlier one through the real wallet page against
anvil, one test per state of the earlier one's recovery record: pending, included, its nonce used
elsewhere, dropped. Each checks the market page's answer, the chain afterwards and the record."""
import itertools
import unittest

from tests.e2e.harness.transactions import ACCOUNT, CANCELLED, RECIPIENT, TransactionTestCase, eth_text, transfer

START_NEW_TEXT = "Continuing starts a NEW transaction and can charge you again."
USED_NONCE_TEXT = "The network reports this nonce was already used, but does not identify this attempted hash."
REPLACE_TEXT = "Replace the previous unconfirmed attempt with these newly reviewed fields and fees at its SAME nonce."
NONCE_USED = {"code": -32003, "message": "Previous transaction nonce was already used. Check account history and "
                                         "refresh before starting a new transaction."}
# Every test sends its own amounts, so that no two tests share an intent.
amounts = itertools.count(3 * 10**15 + 1)


class Changes(TransactionTestCase):
    run_name = "transaction-changes"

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


if __name__ == "__main__":
    unittest.main()
