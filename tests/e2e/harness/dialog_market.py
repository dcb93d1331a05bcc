"""The dialogs market page (fixtures/dialogs), which opens its own dialogs and hears every key, and
the runs and the review test case built on it."""
from .browser import RecordingBrowser
from .accessibility import start_accessibility_bus
from .fixtures import fixture
from .transactions import ACCOUNT, RECIPIENT, TransactionRun, TransactionTestCase, message, transfer
from .wallet import WalletRun

ETHER = 10 ** 18
# Inside the market page's field.
FIELD = (120, 40)
# A key the market page should hear once the popover is gone: everything it heard before it is
# what it heard while the wallet had the keyboard.
MARKER = "z"


class DialogMarket:
    """The market page of fixtures/dialogs, which opens its own dialogs and hears every key."""

    def use_dialog_market(self):
        self.market_page = fixture("dialogs", "market.html")
        self.queued = 0
        self.heard_before = 0

    def ask_page(self, item):
        self.queued += 1
        tag = f"page#{self.queued}"
        self.requests.queue.put({"tag": tag, **item})
        return tag

    def open_dialog(self, dialog, after_ms=0):
        """The market page opens `dialog` after the delay; gives the tag its answer comes under."""
        return self.ask_page({"dialog": dialog, "after_ms": after_ms})

    def answer(self, tag):
        return WalletRun.outcome(self, tag)["answer"]

    def field(self):
        return WalletRun.outcome(self, self.ask_page({"field": True}))["field"]

    def heard_since_last_marker(self):
        """The key events the market page heard since the last call, up to a marker key typed into
        its field now: key events reach the page in the order X delivered them, so once it has
        heard the marker's key-up it has had every key before it."""
        self.click_at(*FIELD)
        self.desktop.xdotool("type", MARKER)
        heard = []

        def marker_heard():
            heard[:] = WalletRun.outcome(self, self.ask_page({"heard": True}))["heard"]
            return {"type": "keyup", "key": MARKER} in heard[self.heard_before:]
        try:
            self.desktop.wait_until(marker_heard, "the market page hearing the marker key")
        except AssertionError as failure:
            raise AssertionError(f"{failure}; it heard {heard[self.heard_before:]}") from None
        since = heard[self.heard_before:]
        self.heard_before = len(heard)
        return since[:since.index({"type": "keydown", "key": MARKER})]

    def approve_holding_return(self, outcome_tag):
        """Return pressed on the focused approving button, and let go only once the popover has gone
        and the market page has the focus again: its key-up then comes to the market view."""
        self.user("keydown", "Return")
        outcome = self.outcome(outcome_tag)
        self.wait_for_popover(shown=False)
        WalletRun.outcome(self, self.ask_page({"focused": True}))
        self.user("keyup", "Return")
        return outcome

    def user(self, *actions):
        """Real X input in one xdotool run, timed as a user's."""
        self.desktop.xdotool(*actions)

    def arm(self, opener, during, then):
        """Has the page open `opener` and send `then` in its handler of the user's next click."""
        armed = self.ask_page({"armed": {"opener": opener, "during": during, "then": then}})
        WalletRun.outcome(self, armed)
        return armed

    def shown_windows(self):
        """Every named window the display shows (mapped and viewable)."""
        try:
            return set(self.desktop.xdotool("search", "--onlyvisible", "--name", ".").split())
        except AssertionError:
            return set()

    def focused_window(self):
        return self.desktop.xdotool("getwindowfocus")


class DialogWalletRun(DialogMarket, WalletRun):
    def __init__(self, name):
        super().__init__(name)
        self.use_dialog_market()


class DialogTransactionRun(DialogMarket, TransactionRun):
    def __init__(self, name):
        super().__init__(name)
        self.use_dialog_market()


class DialogReviews(TransactionTestCase):
    """A class's run of the dialogs market page, with the desktop's browser recorded, and with an
    accessibility bus of its own if `accessible` (one module reads the tree of one bus only: a
    second reads unanswered or fails)."""
    accessible = False

    @classmethod
    def setUpClass(cls):
        cls.wallet = cls.enterClassContext(DialogTransactionRun(cls.run_name))
        cls.browser = RecordingBrowser(cls.wallet.desktop)
        if cls.accessible:
            start_accessibility_bus(cls.wallet.desktop)
        cls.wallet.start()
        cls.chain = cls.wallet.chain

    def request_for(self, kind, text):
        if kind == "sign":
            return "personal_sign", [message(text), ACCOUNT], text
        return "eth_sendTransaction", transfer(ETHER), RECIPIENT

    def open_review(self, tag, kind):
        run = self.wallet
        method, params, shows = self.request_for(kind, tag)
        mark = run.visibility_calls()
        run.send(tag, method, params)
        run.wait_for_dialog(mark)
        return mark, shows

    def approve_with_return(self, tag, kind):
        """Tab to "Approve" once it is enabled, then Return, whose key-up comes after the popover
        has gone."""
        run = self.wallet
        run.press_when_approvable("Tab")
        outcome = run.approve_holding_return(tag)
        self.assertIn("value", outcome, tag)
        self.assert_went_through(tag, kind, message(tag), outcome["value"])
