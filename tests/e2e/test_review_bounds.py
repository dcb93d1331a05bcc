"""What a review may show and when: a request the market page was told was cancelled while the
wallet page was still loading for it is never reviewed or sent; the sale review shows where the
money goes; a long or wide message keeps Approve and Reject whole and in view, and says when more
of it lies below; in the smallest window a long message's or typed data's detail box, its note and
its pager lie whole above the answer row, which stays in place as the box is read to its end. One
program run, with the test market and its manifest, for the whole class."""
import contextlib
import json
import os
import time
import unittest

from tests.e2e.harness.accessibility import review_rows, screen_elements, screen_lines, start_accessibility_bus
from tests.e2e.harness.window_bounds import SMALLEST_WINDOW, assert_buttons_whole, resize_window, window_geometry
from tests.e2e.harness.manifest import HeldManifestFetch
from tests.e2e.harness.trade_stack import HeldChainRead, TradeRun, sell_sealed
from tests.e2e.harness.wallet import CANCELLED

# The shell fetches the manifest at most once in this many seconds, and gives up on a fetch after 5.
MANIFEST_WINDOW = 60
FETCH_LIMIT = 5
OTHER = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8"
MORE_BELOW = "MORE FOLLOWS BELOW. SCROLL THE TEXT TO READ ALL OF IT."
BLANK_LINES = "The first sentence." + "\n" * 60 + "The second sentence, after sixty line feeds."
# U+1AB0 has no glyph in the fonts here: each mark is drawn as a box of its own width.
COMBINING = "A cluster: a" + "\u1ab0" * 240 + " and the text after it."


PAGED = "".join(f"Line {n:05d} of a long message to sign.\n" for n in range(180))


def nested_typed_data(address):
    """Typed data whose values wrap: an address five structs deep and a long note."""
    levels = ["Outer", "Second", "Third", "Fourth", "Fifth"]
    types = {"EIP712Domain": [{"name": "name", "type": "string"}, {"name": "chainId", "type": "uint256"}]}
    for name, inner in zip(levels, levels[1:]):
        types[name] = [{"name": "note", "type": "string"}, {"name": "inner", "type": inner}]
    types[levels[-1]] = [{"name": "note", "type": "string"}, {"name": "owner", "type": "address"}]
    message = {"note": "The last level.", "owner": address}
    for name in reversed(levels[:-1]):
        message = {"note": f"The {name.lower()} level says what the deeper ones hold. " * 3, "inner": message}
    return {"domain": {"name": "quillmarket", "chainId": 4663}, "types": types, "primaryType": "Outer",
            "message": message}


def hex_text(text):
    return "0x" + text.encode().hex()


class ReviewBounds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.trade = TradeRun("review-bounds").__enter__()
        try:
            start_accessibility_bus(cls.trade.desktop)
            cls.trade.start()
            cls.trade.connect_new_wallet()
        except BaseException:
            cls.trade.__exit__(None, None, None)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.trade.__exit__(None, None, None)

    # Cancelled while the page prepares the request

    def test_cancel_during_the_contracts_load_reviews_and_sends_nothing(self):
        run = self.trade
        # Only a load past the shell's window fetches the manifest (and can be held there).
        last_fetch = run.cdn.fetches()[-1]
        run.desktop.wait_until(lambda: time.monotonic() > last_fetch + MANIFEST_WINDOW + 1,
                               "the shell's manifest window to pass", timeout=MANIFEST_WINDOW + 5)
        before = self._chain_and_dialogs()
        answers = len(run.wallet_commands("wallet_result"))
        with HeldManifestFetch(run.cdn) as fetch:
            run.send("transfer", "eth_sendTransaction", [{"from": run.address, "to": OTHER, "value": hex(10**15)}])
            held_at = fetch.held()
            self.assertEqual(run.request("navigate", "quill_navigate").get("value", "failed"), None)
            self.assertEqual(run.outcome("transfer")["error"], CANCELLED)
            self.assertLess(time.monotonic() - held_at, FETCH_LIMIT - 0.5,
                            "the cancel came only after the shell had given up the fetch")
        self._assert_ended_unseen(answers, before)

    def test_cancel_while_a_signature_waits_reviews_nothing(self):
        """personal_sign loads nothing before its review but the context; the one wait it can be
        held in is a journal read under way, here of a record whose transaction is looked up."""
        run = self.trade
        record_hash = "0x" + "5e" * 32
        self._write_record({"hash": record_hash, "intent": "0x" + "17" * 32, "nonce": 0, "gas": "0x5208",
                            "maxFeePerGas": "0x2", "maxPriorityFeePerGas": "0x1"})
        self.addCleanup(os.remove, self._record_path())
        before = self._chain_and_dialogs()
        answers = len(run.wallet_commands("wallet_result"))
        lookup = HeldChainRead(run.chain, lambda method, params: method == "eth_getTransactionByHash"
                               and params == [record_hash], "look the recorded transaction up")
        with lookup:
            run.send("journal", "quill_transactionJournal", [{"account": run.address, "chainId": "0x1237"}])
            lookup.held()
            # The signing request reads the context once before it waits for the journal.
            contexts = len(run.wallet_commands("wallet_context"))
            run.send("sign", "personal_sign", [hex_text("Sign in to the market."), run.address])
            run.wait_for_command("wallet_context", after=contexts)
            self.assertEqual(run.request("navigate", "quill_navigate").get("value", "failed"), None)
            for tag in ("journal", "sign"):
                self.assertEqual(run.outcome(tag)["error"], CANCELLED, tag)
        self._assert_ended_unseen(answers, before, requests=2)

    def _assert_ended_unseen(self, answers, before, requests=1):
        """Waits until the page has answered its `requests` past the first `answers` (or shown a
        review) and checks that it showed nothing and sent nothing: the answers the shell no
        longer took hold no signature or hash and one is the cancellation's."""
        run = self.trade
        run.desktop.wait_until(lambda: len(run.wallet_commands("wallet_result")) >= answers + requests
                               or run.popover_requests() > before[2], "the wallet page to end the request")
        self.assertEqual(self._chain_and_dialogs(), before)
        ended = [c["args"] for c in run.wallet_commands("wallet_result")[answers:]]
        self.assertIn(4001, [answer["failure"]["code"] for answer in ended if answer["failure"]], ended)
        self.assertFalse([a for a in ended if isinstance(a["result"], str) and a["result"].startswith("0x")], ended)

    def _chain_and_dialogs(self):
        return self.trade.nonce(), self.trade.raw_sends(), self.trade.popover_requests()

    def _record_path(self):
        return self.trade.data_path("recovery", f"quillmarket.broadcast.v1.4663.{self.trade.address.lower()}.json")

    def _write_record(self, record):
        os.makedirs(os.path.dirname(self._record_path()), exist_ok=True)
        with open(self._record_path(), "w") as f:
            json.dump(record, f)

    # What the reviews show

    def test_the_sale_review_shows_the_minimum_proceeds_and_the_recipient(self):
        run = self.trade
        for recipient, recipient_lines in (
                (OTHER, [OTHER, "Not this wallet: the proceeds go to another address."]),
                (run.address, [run.address])):
            with self.subTest(recipient=recipient), self._review("sale"):
                run.send_trade("sale", sell_sealed(3, recipient), 0)
                run.wait_for_popover()
                rows = review_rows(run.desktop, "Confirm sale")
                run.shot("sale-other-recipient" if recipient == OTHER else "sale-own-recipient")
                self.assertEqual(rows[:6 + len(recipient_lines)],
                                 ["QUANTITY", "3", "MINIMUM PROCEEDS", "0.000000000000000001 ETH", "RECIPIENT",
                                  *recipient_lines, "NETWORK"])
                self._assert_buttons_whole()

    def test_long_and_wide_messages_keep_the_buttons_whole_and_the_rest_in_reach(self):
        run = self.trade
        for name, text in (("blank-lines", BLANK_LINES), ("combining-marks", COMBINING)):
            with self.subTest(name), self._review(name):
                run.send(name, "personal_sign", [hex_text(text), run.address])
                run.wait_for_popover()
                lines = review_rows(run.desktop, "Sign message")
                run.shot(f"{name}-first")
                self.assertIn(text.split("\n")[-1], lines)
                self._assert_buttons_whole()
                if name == "blank-lines":
                    self.assertIn(MORE_BELOW, lines)
                    self._scroll_detail_to_end(text.split("\n")[0])
                    run.shot(f"{name}-scrolled")
                    self._assert_buttons_whole()

    def test_long_reviews_in_the_smallest_window_show_the_detail_whole_above_answers_that_stay_put(self):
        run = self.trade
        size = window_geometry(run.desktop, run.window)[2:]
        self.addCleanup(resize_window, run.desktop, run.window, *size)
        resize_window(run.desktop, run.window, *SMALLEST_WINDOW)
        typed = nested_typed_data(run.address)
        trials = [
            # [tag, method, parameters, title, the detail's first line, pager]
            ("paged-message", "personal_sign", [hex_text(PAGED), run.address], "Sign message", PAGED.split("\n")[0],
             ("PREVIOUS", "NEXT")),
            ("typed-data", "eth_signTypedData_v4", [run.address, json.dumps(typed)], "Sign request", "{", ()),
        ]
        for tag, method, params, title, first_line, pager in trials:
            with self.subTest(tag), self._review(tag):
                run.send(tag, method, params)
                run.wait_for_popover()
                self.assertIn(MORE_BELOW, review_rows(run.desktop, title))
                run.wait_for_repaint(None)
                run.shot(f"{tag}-smallest")
                before = self._below_the_answers(first_line, pager)
                self._scroll_detail_to_end(first_line)
                run.wait_for_repaint(None)
                run.shot(f"{tag}-smallest-read")
                self.assertEqual(self._below_the_answers(first_line, pager, note=False), before)
                self._assert_buttons_whole()

    def _below_the_answers(self, first_line, pager, note=True):
        """Checks that the detail box that starts with `first_line`, the note that more follows (while
        `note`) and the pager's parts lie whole, in this order, above the answer row, below the
        subtitle; gives the places of the answer buttons."""
        elements = screen_elements(self.trade.desktop)
        places = {}
        for text, role, x, y, w, h in elements:
            key = "detail" if text.startswith(first_line) else text.upper()
            places.setdefault(key, (x, y, w, h))
        parts = ["detail", *([MORE_BELOW] if note else []), *pager]
        missing = [part for part in ["REJECT", "APPROVE", *parts] if part not in places]
        self.assertEqual(missing, [], f"not read among {elements}")
        self.assertNotIn(MORE_BELOW, [] if note else places)
        subtitle = next((x, y, w, h) for key, (x, y, w, h) in places.items() if key.startswith("REQUESTED BY "))
        answers_top = min(places["APPROVE"][1], places["REJECT"][1])
        above = subtitle[1] + subtitle[3]
        for part in parts:
            x, y, w, h = places[part]
            self.assertGreaterEqual(y, above, f"{part} at {places[part]} is not below what comes before it")
            self.assertLessEqual(y + h, answers_top, f"{part} at {places[part]} reaches the answers at {answers_top}")
            above = y + h if part in ("detail", MORE_BELOW) else above
        return places["APPROVE"], places["REJECT"]

    @contextlib.contextmanager
    def _review(self, tag):
        """The review that `tag` opens, dismissed with Escape at the end whatever happened."""
        try:
            yield
        finally:
            self.trade.keys("Escape")
            self.assertEqual(self.trade.outcome(tag)["error"], CANCELLED)
            self.trade.wait_for_popover(shown=False)

    def _scroll_detail_to_end(self, first_line):
        """Turns the mouse wheel over the detail box until the note that more follows goes."""
        run = self.trade
        box = next(e for e in screen_elements(run.desktop) if e[0].startswith(first_line))
        x, y = box[2] + box[4] // 2, box[3] + box[5] // 2
        run.desktop.xdotool("mousemove", str(x), str(y))

        def at_end():
            run.desktop.xdotool("click", "--repeat", "5", "5")
            return MORE_BELOW not in screen_lines(run.desktop)
        run.desktop.wait_until(at_end, "the detail to scroll to its end")

    def _assert_buttons_whole(self):
        assert_buttons_whole(self.trade.desktop, self.trade.window)


if __name__ == "__main__":
    unittest.main()
