"""The approval market page (fixtures/approval), which asks the wallet on the user's key press or
pointer press, or swaps its request for another, and the user's input on it."""
import subprocess

from .fixtures import fixture
from .transactions import TransactionRun
from .wallet import WalletRun

# Inside the market page's search field, and the login form's email field.
SEARCH = (120, 40)
EMAIL = (120, 100)
# A typist's pace, a key every 120 ms.
TYPING = ["--delay", "120"]


class ApprovalRun(TransactionRun):
    """A TransactionRun whose market page asks the wallet on the user's key press."""

    def __init__(self, name):
        super().__init__(name)
        self.market_page = fixture("approval", "market.html")

    def _tag(self, tag):
        self.sends += 1
        self.tags[tag] = f"{tag}#{self.sends}"
        return self.tags[tag]

    def send_on_key(self, tag, method, params):
        """The market page sends this request on the next key-down in one of its fields; the search
        field then has the focus."""
        self._queue_armed(tag, method, params, "on_key")
        self.click_at(*SEARCH)

    def send_on_press(self, tag, method, params):
        """The market page sends this request on the next pointer press anywhere on it."""
        self._queue_armed(tag, method, params, "on_press")

    def _queue_armed(self, tag, method, params, trigger):
        queued = self._tag(tag)
        self.requests.queue.put({"tag": queued, "method": method, "params": list(params), trigger: True})
        WalletRun.outcome(self, f"{queued}:armed")

    def swap_in(self, tag, method, params):
        """The market page withdraws its open requests with a route change and sends this one at once."""
        self.requests.queue.put({"tag": self._tag(tag), "method": method, "params": list(params), "swap": True})

    def market_keys(self):
        """Every key-down the market page has heard."""
        tag = self._tag("keys")
        self.requests.queue.put({"tag": tag, "keys": True})
        return WalletRun.outcome(self, tag)["keys"]

    def user(self, *actions):
        """Real X input in one xdotool run, timed as a user's (its `sleep`s are the user's pauses)."""
        self.desktop.xdotool(*actions)

    def key_repeat(self, on):
        args = ["r", "rate", "300", "30"] if on else ["r", "off"]
        subprocess.run(["xset", *args], env=self.desktop.env(), check=True, timeout=30)


def typed(*actions):
    return lambda run: run.user(*actions)


def filled_in_login_form(run):
    """The login form filled in at a typist's pace: the email (its first key sends the request),
    Tab, the password, Return; the Tab comes long after the review could first have been approved."""
    run.click_at(*EMAIL)
    run.user("type", *TYPING, "alice.smith@example.com", "key", *TYPING, "Tab", "type", *TYPING, "hunter2 pass",
             "key", "Return")
