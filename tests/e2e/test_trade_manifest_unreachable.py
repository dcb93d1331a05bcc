"""Market trades with no runtime manifest to be had (nothing serves the CDN host): every buy and
opening is refused with no dialog and nothing sent, and a sale gets the ordinary review."""
import unittest

from tests.e2e.harness.trade_stack import (ENTROPY_FEE, MAX_ETH_IN, REFUSED, TradeRun, buy_and_open, buy_sealed,
                                           open_sealed, sell_sealed)


class ManifestUnreachable(unittest.TestCase):
    def test_buys_are_refused_and_sales_reviewed(self):
        with TradeRun("no-manifest", serve_manifest=False) as run:
            run.start()
            run.connect_new_wallet()
            nonce, sends = run.nonce(), run.raw_sends()
            for tag, data, value in (("buySealed", buy_sealed(), MAX_ETH_IN),
                                     ("buyAndOpen", buy_and_open(), MAX_ETH_IN + ENTROPY_FEE),
                                     ("openSealed", open_sealed(), ENTROPY_FEE)):
                with self.subTest(tag):
                    dialogs = run.popover_requests()
                    run.send_trade(tag, data, value)
                    self.assertEqual(run.outcome(tag)["error"], REFUSED)
                    self.assertEqual(run.popover_requests(), dialogs)
            self.assertEqual((run.nonce(), run.raw_sends()), (nonce, sends))

            # The sale gets the ordinary transaction review.
            run.send_trade("sale", sell_sealed(2, run.address), 0)
            run.wait_for_popover()
            run.shot("sale-ordinary-review")
            run.press_when_approvable("Tab", "Return")
            run.mined("sale")
            self.assertEqual(run.nonce(), nonce + 1)


if __name__ == "__main__":
    unittest.main()
