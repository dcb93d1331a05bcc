"""Market trades against the test market's contracts on anvil, with the runtime manifest signed by
the test build's key on the CDN host: verified buys and openings are signed and mined with no
dialog, every trade that fails a check is refused with no dialog and nothing sent, and sales ask
the user."""
import time
import unittest

from tests.e2e.harness import contracts
from tests.e2e.harness.accessibility import review_rows, start_accessibility_bus
from tests.e2e.harness.trade_stack import (ENTROPY_FEE, FEE_CAP, MAX_ETH_IN, REFUSED, HeldFeeRead, TradeRun,
                                           buy_and_open, buy_sealed, deadline, open_sealed, sell_sealed)
from tests.e2e.harness.wallet import CANCELLED

# The shell fetches the manifest at most once in this many seconds and answers from memory between.
MANIFEST_WINDOW = 60
OTHER_MARKET = "0x" + "0a" * 20


class Trades(unittest.TestCase):
    def test_verified_trades_are_sent_unseen_and_failed_checks_refused(self):
        with TradeRun("trades") as run:
            start_accessibility_bus(run.desktop)
            run.start()
            run.connect_new_wallet()
            # The wallet page's first load adopted the signed manifest (the real verifier took it).
            run.desktop.wait_until(lambda: run.manifest_revision_on_disk() == 1, "the manifest to be cached")

            with self.subTest("revision-changed"):
                self._revision_changed_mid_request(run)

            # Code faults come while the page has not yet seen the pot's code match under this
            # revision (matching code is remembered per revision, so the reads above were voided).
            # The replacement takes payments like the pot, so the buy itself would still succeed.
            for tag, pot_code in (("pot-empty", "0x"), ("pot-replaced", contracts.code("entropy"))):
                with self.subTest(tag):
                    contracts.set_code(run.chain, "pot", pot_code)
                    self._refused(run, tag, buy_sealed(), MAX_ETH_IN)
                    contracts.restore_code(run.chain, "pot")

            # Each would be mined if it were sent: only the wallet's checks stop it. The other market
            # runs the market's code at an address no manifest names.
            run.chain.rpc("anvil_setCode", [OTHER_MARKET, contracts.code("market")])
            rows = (
                ("another-market", buy_sealed(), MAX_ETH_IN, OTHER_MARKET),
                ("extra-byte", buy_sealed() + "00", MAX_ETH_IN, None),
                ("deadline-too-long", buy_sealed(until=deadline(400)), MAX_ETH_IN, None),
                ("buySealed-one-wei-less", buy_sealed(), MAX_ETH_IN - 1, None),
                ("buyAndOpen-one-wei-less", buy_and_open(), MAX_ETH_IN + ENTROPY_FEE - 1, None),
                ("openSealed-one-wei-more", open_sealed(), ENTROPY_FEE + 1, None),
            )
            for tag, data, value, to in rows:
                with self.subTest(tag):
                    self._refused(run, tag, data, value, to)

            for tag, data, value in (("buySealed", buy_sealed(), MAX_ETH_IN),
                                     ("buyAndOpen", buy_and_open(), MAX_ETH_IN + ENTROPY_FEE),
                                     ("openSealed", open_sealed(), ENTROPY_FEE)):
                with self.subTest(tag):
                    self._sent_unseen(run, tag, data, value)

            contracts.set_entropy_fee(run.chain, FEE_CAP + 1)
            for tag, data, value in (("fee-above-cap-buyAndOpen", buy_and_open(), MAX_ETH_IN + FEE_CAP + 1),
                                     ("fee-above-cap-openSealed", open_sealed(), FEE_CAP + 1)):
                with self.subTest(tag):
                    self._refused(run, tag, data, value)
            contracts.set_entropy_fee(run.chain, ENTROPY_FEE)

            # A sale asks: "Confirm sale" with QUANTITY first; refused, nothing is sent; approved, it is.
            sale = sell_sealed(3, run.address)
            nonce = run.nonce()
            run.send_trade("sale-refused", sale, 0)
            run.wait_for_popover()
            rows = review_rows(run.desktop, "Confirm sale")
            self.assertEqual(rows[:2], ["QUANTITY", "3"], rows)
            run.shot("confirm-sale")
            run.press_when_approvable("Tab", "Tab", "Return")
            self.assertEqual(run.outcome("sale-refused")["error"], CANCELLED)
            run.wait_for_popover(shown=False)
            self.assertEqual(run.nonce(), nonce)
            run.send_trade("sale", sale, 0)
            run.wait_for_popover()
            run.press_when_approvable("Tab", "Return")
            mined, _ = run.mined("sale")
            self.assertEqual(mined["to"], contracts.address("market"))
            self.assertEqual(run.nonce(), nonce + 1)

    def _revision_changed_mid_request(self, run):
        """A buyAndOpen whose first contracts load is answered from the shell's memory (revision 1)
        and whose second load, held back at the fee read until the shell fetches again, gets
        revision 2."""
        last_fetch = self._recent_fetch(run)
        # Sent well inside the shell's window, so that the first load is answered from memory.
        send_at = last_fetch + MANIFEST_WINDOW - 13
        run.desktop.wait_until(lambda: time.monotonic() >= send_at, "the moment to send", timeout=MANIFEST_WINDOW)
        before = self._chain_and_dialogs(run)
        with HeldFeeRead(run.chain) as fee_read:
            run.send_trade("revision-changed", buy_and_open(), MAX_ETH_IN + ENTROPY_FEE)
            fee_read.held()
            self.assertEqual(run.cdn.fetches()[-1], last_fetch, "the first load fetched the manifest")
            run.cdn.serve(2)
            run.desktop.wait_until(lambda: time.monotonic() > last_fetch + MANIFEST_WINDOW + 1,
                                   "the shell's manifest window to pass", timeout=MANIFEST_WINDOW)
            fee_read.release()
            self._assert_refused(run, "revision-changed")
        self.assertGreater(run.cdn.fetches()[-1], last_fetch)
        self.assertEqual(run.manifest_revision_on_disk(), 2)
        self.assertEqual(self._chain_and_dialogs(run), before)

    def _recent_fetch(self, run):
        """When the shell last fetched the manifest, if that leaves most of its window; else after
        making it fetch again with a trade that is refused anyway (each trade loads the contracts)."""
        last_fetch = run.cdn.fetches()[-1]
        if time.monotonic() < last_fetch + MANIFEST_WINDOW - 20:
            return last_fetch
        run.desktop.wait_until(lambda: time.monotonic() > last_fetch + MANIFEST_WINDOW + 1,
                               "the shell's manifest window to pass", timeout=MANIFEST_WINDOW + 5)
        self._refused(run, "fetch-again", buy_sealed() + "00", MAX_ETH_IN)
        self.assertGreater(run.cdn.fetches()[-1], last_fetch)
        return run.cdn.fetches()[-1]

    def _refused(self, run, tag, data, value, to=None):
        before = self._chain_and_dialogs(run)
        run.send_trade(tag, data, value, to)
        self._assert_refused(run, tag)
        self.assertEqual(self._chain_and_dialogs(run), before)

    def _assert_refused(self, run, tag):
        outcome = run.outcome(tag)
        if "value" in outcome:
            # Sent after all: acknowledged, so that the next trade does not meet its record.
            run.acknowledge(tag, outcome["value"])
        self.assertEqual(outcome.get("error"), REFUSED)

    def _sent_unseen(self, run, tag, data, value):
        dialogs = run.popover_requests()
        nonce = run.nonce()
        run.send_trade(tag, data, value)
        mined, _ = run.mined(tag)
        self.assertEqual((mined["from"], mined["to"]), (run.address.lower(), contracts.address("market")))
        self.assertEqual(int(run.chain.rpc("eth_getTransactionByHash", [mined["transactionHash"]])["value"], 16),
                         value)
        self.assertEqual(run.nonce(), nonce + 1)
        self.assertEqual(run.popover_requests(), dialogs)
        run.shot(f"{tag}-unseen")
        self.assertTrue(run.popover_hidden_now())

    @staticmethod
    def _chain_and_dialogs(run):
        """The account's nonce, the transactions sent to the chain and the dialogs the page asked for."""
        return run.nonce(), run.raw_sends(), run.popover_requests()


if __name__ == "__main__":
    unittest.main()
