"""Transactions through the real wallet page: a wallet already stored in the keyring (anvil's
first development account, funded), transfers sent from the market page, reviews approved or
rejected with real keys, and the account's recovery record file."""
import json
import os
import queue
import signal
import subprocess
import time
import unittest

from . import chain
from .frame_watch import FrameWatch, approvable, covers_middle
from .keyring import store_item
from .wallet import CANCELLED, PAINT_BOUND, WalletRun, viem

# The well-known development phrase: anvil's first account, with 10,000 ETH.
PHRASE = "test test test test test test test test test test test junk"
ACCOUNT = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"
# anvil's second account receives the transfers.
RECIPIENT = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8"
CHAIN_ID = hex(chain.CHAIN_ID)


def unresolved(transaction_hash):
    return {"code": -32003, "message": f"Transaction outcome is unresolved. Check {transaction_hash} on this "
                                       "network before retrying. Do not submit a replacement until this hash is reconciled."}


def message(text):
    """personal_sign's hex form of a text."""
    return "0x" + text.encode().hex()


def transfer(value, to=RECIPIENT):
    """eth_sendTransaction's parameters for a plain transfer of `value` wei."""
    return [{"from": ACCOUNT, "to": to, "value": hex(value)}]


def eth_text(wei):
    """An amount as the wallet's reviews write it."""
    whole, fraction = divmod(wei, 10**18)
    fraction = f"{fraction:018d}".rstrip("0")
    return f"{whole}.{fraction} ETH" if fraction else f"{whole} ETH"


def store_connected_wallet(desktop):
    """The keyring of an earlier run that connected the wallet of the development phrase."""
    store_item(desktop, "quillmarket.wallet.v1", json.dumps({"kind": "mnemonic", "value": PHRASE}))
    store_item(desktop, "quillmarket.wallet.active.v1", "1")


class TransactionRun(WalletRun):
    """A WalletRun whose keyring already holds a connected wallet; start() is left to the test.
    Each send goes out under a tag of its own, so that a late outcome of an earlier request with
    the same tag (say, of a test that failed) is never taken for the new one's."""

    def __init__(self, name):
        super().__init__(name)
        self.tags = {}
        self.sends = 0
        # The marks of the dialogs a test has waited for itself (wait_for_dialog) before answering.
        self.dialogs_waited = set()

    def send(self, tag, method, params=()):
        self.sends += 1
        self.tags[tag] = f"{tag}#{self.sends}"
        super().send(self.tags[tag], method, params)

    def outcome(self, tag, timeout=120):
        return super().outcome(self.tags.get(tag, tag), timeout)

    def set_up(self, started):
        store_connected_wallet(self.desktop)

    def value(self, tag):
        """The answer of `tag`, which must not have failed."""
        outcome = self.outcome(tag)
        if "value" not in outcome:
            raise AssertionError(f"{tag} failed: {outcome}")
        return outcome["value"]

    # The data directory

    def record_path(self):
        return self.data_path("recovery", f"quillmarket.broadcast.v1.{chain.CHAIN_ID}.{ACCOUNT.lower()}.json")

    def record_text(self):
        try:
            with open(self.record_path()) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def record(self):
        text = self.record_text()
        return None if text is None else json.loads(text)

    # Requests

    def send_transfer(self, tag, value, to=RECIPIENT):
        self.send(tag, "eth_sendTransaction", transfer(value, to))

    def acknowledge(self, transaction_hash, tag="saved"):
        return self.request(tag, "quill_transactionSaved",
                            [{"hash": transaction_hash, "account": ACCOUNT, "chainId": CHAIN_ID}])

    def journal(self, tag="journal"):
        return self.request(tag, "quill_transactionJournal", [{"account": ACCOUNT, "chainId": CHAIN_ID}])

    def send_recovery(self, tag, broadcast, action):
        self.send(tag, "quill_recoverTransaction",
                  [{"account": ACCOUNT, "chainId": CHAIN_ID, "broadcast": broadcast, "action": action}])

    def wallet_failures(self):
        """The failures the wallet page answered (its own, also those the broker no longer took)."""
        return [c["args"]["failure"] for c in self.wallet_commands("wallet_result") if c["args"]["failure"]]

    # Reviews

    def visibility_calls(self):
        """How many wallet_visible calls the page has made since the program started: a mark
        past which the next dialog is waited for."""
        return len(self.wallet_commands("wallet_visible"))

    def wait_for_dialog(self, mark):
        """Waits for a dialog shown after the mark, drawn and holding still."""
        self.wait_for_command("wallet_visible", {"visible": True}, after=mark)
        self.wait_for_popover()
        self.wait_for_repaint(None)
        self.dialogs_waited.add(mark)

    def review_text(self, expected, timeout=60):
        """The review's selectable text (its values and detail), copied with ctrl+a and ctrl+c and
        read from the clipboard once it holds `expected`."""
        deadline = time.time() + timeout
        text = ""
        while time.time() < deadline:
            self.keys("ctrl+a", "ctrl+c")
            text = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.desktop.env(),
                                  capture_output=True, text=True, timeout=30).stdout
            if expected in text:
                return text
            time.sleep(0.2)
        raise AssertionError(f"the review did not show {expected!r}; it showed {text!r}")

    def wait_for_review(self, mark):
        """Waits for the review shown after the mark until the window shows it waiting: the popover
        up, with no enabled approving button. Until then a loaded machine may still show the dialog
        before it, whose button was enabled, and a press would meet a review that cannot approve
        yet. From then on an enabled button is this review's."""
        self.wait_for_command("wallet_visible", {"visible": True}, after=mark)
        watch = FrameWatch(self.desktop, self.window)
        try:
            watch.wait_for(lambda frame: covers_middle(frame) and not approvable(frame), "the review drawn waiting",
                           PAINT_BOUND)
        finally:
            watch.close()

    def answer_review(self, mark, keys, screen, shows):
        # A review the test waited for itself may have been enabled since: it is not seen waiting again.
        if mark not in self.dialogs_waited:
            self.wait_for_review(mark)
        if screen is not None:
            self.shot(screen)
        for text in shows:
            self.review_text(text)
        mark = self.visibility_calls()
        self.press_when_approvable(*keys)
        return mark

    def approve(self, mark, screen="review", shows=()):
        """Approves the dialog shown after the mark (Tab to "Approve" once it is enabled, Return),
        once its text holds each of `shows`; gives the mark for a dialog that follows. A screenshot
        is saved unless `screen` is None."""
        return self.answer_review(mark, ["Tab", "Return"], screen, shows)

    def reject(self, mark, screen="review", shows=()):
        """Rejects the dialog shown after the mark (Tab past "Approve" to "Reject", Return)."""
        return self.answer_review(mark, ["Tab", "Tab", "Return"], screen, shows)

    def transfer_approved(self, tag, value, to=RECIPIENT, shows=(), screen="confirm"):
        """Sends a transfer, approves its one review and gives the market page's outcome."""
        mark = self.visibility_calls()
        self.send_transfer(tag, value, to)
        self.approve(mark, screen and f"{tag}-{screen}", shows)
        return self.outcome(tag)

    def transferred(self, tag, value, to=RECIPIENT, shows=(), screen="confirm"):
        """The hash of a transfer approved and sent, once its dialog has gone from the window: a
        mark of the page's visibility calls taken before that hide would count it."""
        outcome = self.transfer_approved(tag, value, to, shows, screen)
        if "value" not in outcome:
            raise AssertionError(f"{tag} failed: {outcome}")
        self.wait_for_popover(shown=False)
        return outcome["value"]

    def arrived(self, tag):
        """Whether the market page has reported the outcome of `tag` by now (it stays to be taken)."""
        while True:
            try:
                result = self.market.results.get_nowait()
            except queue.Empty:
                return self.tags.get(tag, tag) in self.outcomes
            self.outcomes[result.pop("tag")] = result

    def kill(self):
        """Ends the program at once, as a crash or power loss would, and waits for its end."""
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGKILL)
        self.process.wait(timeout=60)


class TransactionTestCase(unittest.TestCase):
    """One program run for the whole class (`run_name`); each test starts with automine on, an
    empty pool and no record, and counts the sends and the account's nonce from there."""
    run_name = None

    @classmethod
    def setUpClass(cls):
        # A class whose set-up fails gets no tearDownClass; a class context is ended either way.
        cls.wallet = cls.enterClassContext(TransactionRun(cls.run_name))
        cls.wallet.start()
        cls.chain = cls.wallet.chain

    def setUp(self):
        self.chain.automine(True)
        if self.chain.pool():
            self.chain.mine()
        record = self.wallet.record()
        if record is not None:
            self.wallet.acknowledge(record["hash"], "reset")
        self.assertIsNone(self.wallet.record())
        self.sent_before = len(self.chain.raw_sends())
        self.count_before = self.chain.transaction_count(ACCOUNT)

    def sent(self):
        """The signed transactions that reached the node since the test began."""
        return self.chain.raw_sends()[self.sent_before:]

    def assert_review_standing(self, tag, shows, results_before):
        """The review of `tag` still stands after what the user did, unanswered, with nothing signed
        or sent: the page has handled every earlier key and click once it copies the review's text
        (ctrl+a, ctrl+c, typed after them)."""
        run = self.wallet
        run.review_text(shows)
        self.assertEqual(len(run.wallet_commands("wallet_result")), results_before, tag)
        self.assertFalse(run.arrived(tag), tag)
        self.assertEqual(self.sent(), [], tag)
        self.assertEqual(self.chain.transaction_count(ACCOUNT), self.count_before, tag)

    def assert_went_through(self, tag, kind, message, answer):
        """The approved request of `tag` answered: a personal_sign ("sign") of the hex `message` with
        its signature, a connection ("connect") with the account, a transfer with its hash, sent
        and acknowledged; then the popover goes."""
        run = self.wallet
        if kind == "sign":
            self.assertTrue(viem("verifyMessage", address=ACCOUNT, message={"raw": message}, signature=answer))
        elif kind == "connect":
            self.assertEqual(answer, [ACCOUNT])
        else:
            self.assertEqual(self.chain.transaction_count(ACCOUNT), self.count_before + 1, tag)
            run.acknowledge(answer, f"{tag}-saved")
            self.count_before += 1
            self.sent_before += 1
        run.wait_for_popover(shown=False)

    def pending_transfer(self, value):
        """With automine off, a transfer approved and answered but left in the pool."""
        self.chain.automine(False)
        transaction_hash = self.wallet.transferred("pending", value)
        self.assertEqual(self.chain.pool(), [transaction_hash])
        return transaction_hash
