"""The transaction journal and its recovery actions through the real wallet page against anvil, and
a session that ends between the record's write and the send."""
import itertools
import unittest

from tests.e2e.harness.transactions import ACCOUNT, CANCELLED, TransactionTestCase, transfer
from tests.e2e.harness.wallet import viem

RETRY_TEXT = "Retry the exact original fields, fees and nonce. No new nonce is permitted."
CANCEL_TEXT = "Submit a zero-value self-transfer at the SAME nonce with higher fees."
SESSION_ENDED = {"code": 4001, "message": "Wallet session changed or expired. Try again."}
amounts = itertools.count(2 * 10**15 + 1)


class Recovery(TransactionTestCase):
    run_name = "recovery"

    def dropped_transfer(self):
        """A transfer approved and answered, then lost from the pool before it was mined: its
        record stays and the node knows nothing of it."""
        self.chain.automine(False)
        transaction_hash = self.wallet.transferred("dropped", next(amounts))
        self.chain.drop(transaction_hash)
        return transaction_hash

    def test_journal_answers_the_stored_record(self):
        self.assertEqual(self.wallet.journal()["value"], None)
        self.wallet.transferred("journaled", next(amounts))
        self.assertEqual(self.wallet.journal()["value"], self.wallet.record())

    def test_retry_sends_the_recorded_bytes_again(self):
        transaction_hash = self.dropped_transfer()
        broadcast = self.wallet.journal()["value"]
        mark = self.wallet.visibility_calls()
        self.wallet.send_recovery("retry", broadcast, "retry")
        self.wallet.approve(mark, "retry-exact", shows=(RETRY_TEXT, transaction_hash))
        self.assertEqual(self.wallet.value("retry"), transaction_hash)
        first, second = self.sent()
        self.assertEqual(second, first)
        self.assertEqual(self.chain.pool(), [transaction_hash])
        self.assertEqual(self.wallet.record(), broadcast)

    def test_cancel_sends_a_zero_value_self_transfer_at_the_same_nonce(self):
        self.chain.automine(False)
        transaction_hash = self.wallet.transferred("to-cancel", next(amounts))
        broadcast = self.wallet.journal()["value"]
        mark = self.wallet.visibility_calls()
        self.wallet.send_recovery("cancel", broadcast, "cancel")
        self.wallet.approve(mark, "cancel", shows=(CANCEL_TEXT, transaction_hash))
        cancellation = self.chain.transaction(self.wallet.value("cancel"))
        self.assertEqual((cancellation["from"], cancellation["to"], cancellation["value"], cancellation["gas"]),
                         (ACCOUNT.lower(), ACCOUNT.lower(), "0x0", "0x5208"))
        self.assertEqual(int(cancellation["nonce"], 16), broadcast["nonce"])
        for fee in ("maxFeePerGas", "maxPriorityFeePerGas"):
            self.assertGreaterEqual(int(cancellation[fee], 16), int(broadcast[fee], 16) * 9 // 8 + 1)
        record = self.wallet.record()
        self.assertEqual(record["hash"], cancellation["hash"])
        self.assertEqual(record["intent"], viem("keccakText", text=f"cancel:{transaction_hash}"))
        self.assertEqual(record["transaction"], {"to": ACCOUNT, "value": "0x0", "data": "0x"})
        # Only one of the two can be mined: the cancellation, with the higher fees.
        self.chain.mine()
        self.assertEqual(self.chain.transaction_count(ACCOUNT), self.count_before + 1)
        self.assertIsNotNone(self.chain.transaction(cancellation["hash"])["blockHash"])
        self.assertIsNone(self.chain.transaction(transaction_hash))

    def test_a_changed_handed_in_record_is_refused_and_nothing_is_sent(self):
        transaction_hash = self.dropped_transfer()
        broadcast = self.wallet.journal()["value"]
        stored = self.wallet.record_text()
        # A record that is not the stored one is refused before any review.
        mark = self.wallet.visibility_calls()
        other = {**broadcast, "hash": "0x" + "ab" * 32}
        self.assertEqual(self.wallet.request("other", "quill_recoverTransaction", [
            {"account": ACCOUNT, "chainId": "0x1237", "broadcast": other, "action": "retry"}])["error"],
            {"code": -32000, "message": "A newer transaction needs reconciliation first."})
        self.assertEqual(self.wallet.visibility_calls(), mark)
        # The stored hash with changed fields is reviewed, but does not sign to that hash.
        changed = {**broadcast, "gas": hex(int(broadcast["gas"], 16) + 1)}
        self.wallet.send_recovery("changed", changed, "retry")
        self.wallet.approve(mark, "retry-changed", shows=(transaction_hash,))
        self.assertEqual(self.wallet.outcome("changed")["error"], {
            "code": -32000, "message": "Recovery record does not reproduce the original hash. Nothing was submitted."})
        self.assertEqual(len(self.sent()), 1)
        self.assertEqual(self.chain.pool(), [])
        self.assertEqual(self.wallet.record_text(), stored)

    def test_session_change_between_record_write_and_send_sends_nothing(self):
        # The record stored before the request comes back; with none, the new one goes.
        for previous in (False, True):
            with self.subTest(previous=previous):
                self.setUp()
                if previous:
                    self.wallet.transferred("previous", next(amounts))
                    self.sent_before += 1
                    self.count_before += 1
                stored = self.wallet.record_text()
                failures = len(self.wallet.wallet_failures())
                hold = self.wallet.hold("recovery-after")
                mark = self.wallet.visibility_calls()
                self.wallet.send("ended", "eth_sendTransaction", transfer(next(amounts)))
                if previous:
                    mark = self.wallet.approve(mark, "start-new")
                self.wallet.approve(mark, "confirm")
                hold.wait_held()
                self.assertNotEqual(self.wallet.record_text(), stored)
                # An in-page route change of the market starts a new session.
                self.assertEqual(self.wallet.request("navigate", "quill_navigate")["value"], None)
                self.assertEqual(self.wallet.outcome("ended")["error"], CANCELLED)
                hold.release()
                self.wallet.desktop.wait_until(lambda: len(self.wallet.wallet_failures()) > failures,
                                            "the wallet page's answer")
                self.assertEqual(self.wallet.wallet_failures()[-1], SESSION_ENDED)
                self.assertEqual(self.wallet.record_text(), stored)
                self.assertEqual(self.sent(), [])
                self.assertEqual(self.chain.pool(), [])
                self.assertEqual(self.chain.transaction_count(ACCOUNT), self.count_before)


if __name__ == "__main__":
    unittest.main()
