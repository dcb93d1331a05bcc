"""The real wallet page driven as a user would: a market page that sends the requests a test
queues, the program with gnome-keyring and the chain, real X keys and clicks, and the test build's
log of every command the shell received."""
import contextlib
import json
import os
import queue
import subprocess
import sys
import time

from .chain import Chain
from .desktop import Desktop
from .fixtures import fixture
from .keyring import start_keyring
from .pixels import WindowImage, near, wait_for_image
from .servers import HttpsServer, Route
from .stack_files import build_dir, hosts
from .holds import Hold

MARKET_GREEN = (34, 170, 102)
# An enabled primary button; the approving ones stay disabled (grey) for a second after a review is drawn.
ACCENT = (255, 84, 26)
# Sampled every 4th pixel each way: a primary button gives over a thousand, a focus ring far fewer.
BUTTON_SAMPLES = 500
# How long the window may take to show what the wallet page asked for: a bound on a view never
# drawn. The wallet view's first showing took up to 59 s at a load average of 80 on 8 cores.
PAINT_BOUND = 240
# The well-known development phrase and anvil's second account's key, with their addresses.
PHRASE = "test test test test test test test test test test test junk"
PHRASE_ADDRESS = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"
KEY = "0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d"
KEY_ADDRESS = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8"
CANCELLED = {"code": 4001, "message": "Wallet request cancelled."}
VAULT_KEY = "quillmarket.wallet.v1"
VIEM_CHECK = os.path.join(os.path.dirname(__file__), "viem_check.mjs")


def viem(op, **request):
    """Asks viem in node (see viem_check.mjs)."""
    done = subprocess.run(["node", VIEM_CHECK], input=json.dumps({"op": op, **request}), capture_output=True,
                          text=True, check=True, timeout=120)
    return json.loads(done.stdout)


def accent_points(image, step=4):
    """The window's accent-coloured pixels, sampled every `step` pixels each way."""
    points = []
    rgb, width = image.rgb, image.width
    for y in range(0, image.height, step):
        row = y * width * 3
        for x in range(0, width, step):
            offset = row + x * 3
            if near(rgb[offset:offset + 3], ACCENT, 12):
                points.append((x, y))
    return points


class QueuedRequests:
    """The /__next route: each fetch takes the next queued request, or null."""
    content_type = "application/json"
    status = 200
    headers = {}

    def __init__(self):
        self.queue = queue.Queue()

    @property
    def body(self):
        try:
            return json.dumps(self.queue.get_nowait()).encode()
        except queue.Empty:
            return b"null"


class WalletRun:
    """One test's desktop, keyring, chain and market page; the program is started by start()."""

    def __init__(self, name, market_page=None):
        self.name = name
        self.market_page = market_page or fixture("wallet", "market.html")
        self.programs = []
        self.requests = QueuedRequests()
        self.outcomes = {}
        self.shots = 0
        # The command log outlives a program run; the wallet's commands count from the latest start.
        self.log_start = 0

    def __enter__(self):
        # What is started stays started only once every step has passed: a failing step ends
        # everything before it.
        with contextlib.ExitStack() as started:
            self.chain = started.enter_context(Chain())
            self.market = started.enter_context(HttpsServer(hosts()["MARKET_HOST"], {
                "/market": Route(self.market_page), "/__next": self.requests}))
            self.desktop = started.enter_context(Desktop())
            # A key held past the repeat delay on a loaded machine would type twice.
            subprocess.run(["xset", "r", "off"], env=self.desktop.env(), check=True, timeout=30)
            start_keyring(self.desktop)
            self.set_up(started)
            self._started = started.pop_all()
        return self

    def set_up(self, started):
        """A kind of run's own set-up steps, after the stack stands; `started` takes what they start."""

    def __exit__(self, *exc):
        self._started.__exit__(*exc)

    # The program

    def start(self, registered=True, **extra_env):
        """Starts the program and, unless `registered` is false, waits until its wallet page has
        registered, through a read-only request that creates the page: a test's own first request
        then meets a page that answers it."""
        self.outcomes.pop("ready", None)
        self.log_start = len(self.commands())
        self.process = self.desktop.start_program(**extra_env)
        self.programs.append(self.process)
        self.window = self.desktop.wait_for_window()
        self.desktop.xdotool("windowactivate", "--sync", self.window)
        self.outcome("ready")
        if registered:
            self.wait_registered()

    def wait_registered(self):
        self.send("wake", "eth_accounts")
        self.wait_for_command("wallet_ready")
        woken = self.outcome("wake")
        if "error" in woken:
            # The page's start-up outlasted the broker's wait for it (a loaded machine): said, not hidden.
            print(f"{self.name}: the page registered only after the first request ended with {woken['error']}",
                  file=sys.stderr)

    def hold(self, name):
        """Arms a hold of the program's next storage command of that name (harness.holds)."""
        return Hold(self.desktop, name)

    def data_path(self, *parts):
        return self.desktop.data_path(*parts)

    def stop(self):
        """Quits as a user does: the window manager closes the window (alt+F4)."""
        self.desktop.xdotool("windowactivate", "--sync", self.window)
        self.keys("alt+F4")
        if self.process.wait(timeout=60) != 0:
            raise AssertionError(f"the program quit with {self.process.returncode}: {self.process.stderr_text()}")

    def create_wallet(self, on_backup=None):
        """Creates a wallet in the home dialog ("Create wallet", then "I saved my backup", each by Tab
        and Return once it can be pressed) and connects it; gives its address. `on_backup`, if
        given, is called once the backup can connect, before its button is pressed."""
        drawn = self.screens_drawn()
        self.send("connect", "eth_requestAccounts")
        self.wait_for_screen(drawn)
        self.wait_for_popover()
        drawn, before = self.screens_drawn(), self.image()
        self.press_when_approvable("Tab", "Return")
        self.wait_for_screen(drawn, protected=True, since=before)
        self.wait_until_approvable()
        if on_backup is not None:
            on_backup()
        self.keys("Tab", "Return")
        address = self.outcome("connect")["value"][0]
        self.wait_for_popover(shown=False)
        return address

    # The market page

    def send(self, tag, method, params=(), then=None):
        """Queues a request for the market page; the wallet market page sends `then`, another
        (tag, method, params), the moment this one has its outcome."""
        request = {"tag": tag, "method": method, "params": list(params)}
        if then is not None:
            next_tag, next_method, next_params = then
            request["then"] = {"tag": next_tag, "method": next_method, "params": list(next_params)}
        self.requests.queue.put(request)

    def outcome(self, tag, timeout=120):
        deadline = time.time() + timeout
        while tag not in self.outcomes:
            try:
                result = self.market.result(timeout=max(0.1, deadline - time.time()))
            except AssertionError:
                raise AssertionError(f"the market page had no outcome for {tag} within {timeout} s; "
                                     f"{self._last_seen('no-outcome')}") from None
            self.outcomes[result.pop("tag")] = result
        return self.outcomes.pop(tag)

    def _take_outcomes(self):
        """Keeps what the market page has posted, without waiting."""
        while True:
            try:
                result = self.market.results.get_nowait()
            except queue.Empty:
                return
            self.outcomes[result.pop("tag")] = result

    def request(self, tag, method, params=()):
        self.send(tag, method, params)
        return self.outcome(tag)

    def events(self):
        return self.request("events", "")["events"]

    # What the shell received

    def _test_log(self, name):
        try:
            with open(self.data_path(name)) as log:
                return [json.loads(line) for line in log]
        except FileNotFoundError:
            return []

    def commands(self):
        return self._test_log("test-commands.jsonl")

    def requests_made(self):
        """Every resource the pages requested, their own documents included: {"view", "url"}."""
        return self._test_log("test-requests.jsonl")

    def console(self):
        """What the pages wrote to the console in every program run so far (the test build's web
        processes write it to the standard error they share with the program)."""
        return "".join(program.stderr_text() for program in self.programs)

    def wallet_commands(self, name=None):
        return [c for c in self.commands()[self.log_start:] if c["view"] == "wallet" and (name is None or c["command"] == name)]

    def wait_for_command(self, name, args=None, after=0, timeout=120):
        """Waits for the wallet page's next command `name` (with these args) past the first
        `after` of that name; gives how many of that name there are then."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.wallet_commands(name)
            if any(args is None or c["args"] == args for c in found[after:]):
                return len(found)
            time.sleep(0.05)
        raise AssertionError(f"the wallet page did not send {name} {args} within {timeout} s; "
                             f"{self._last_seen('timed-out')}")

    def _last_seen(self, screen):
        """For a wait that ran out: a screenshot, whether a request of the market had failed (the
        broker's wait for the page ran out, say) or is still waiting, and the commands the shell got."""
        path = self.shot(screen, still=False)
        self._take_outcomes()
        failed = {tag: outcome["error"] for tag, outcome in self.outcomes.items() if "error" in outcome}
        answers = f"the market's requests failed: {failed}" if failed else "no request of the market failed"
        seen = [(c["view"], c["command"]) for c in self.commands()[self.log_start:]]
        return f"{answers}; the window is in {path}; the shell got {seen}"

    def screens_drawn(self):
        # Every screen turns content protection off as it is drawn.
        return len(self.wallet_commands("wallet_protection"))

    def wait_for_screen(self, drawn_before, protected=False, since=None):
        """Waits for the screen drawn after the first `drawn_before`; a screen that shows or takes
        the secret then turns protection on. With `since` (the window's image before the step),
        also waits until the window shows something else and holds still."""
        self.wait_for_command("wallet_protection", {"protected": False}, after=drawn_before)
        if protected:
            self.wait_for_command("wallet_protection", {"protected": True}, after=drawn_before)
        if since is not None:
            self.wait_for_repaint(since)

    def image(self):
        return WindowImage(self.desktop, self.window)

    def wait_for_repaint(self, before, timeout=60):
        """Waits until the window differs from `before` (if given) and holds still."""
        deadline = time.time() + timeout
        previous = None
        while time.time() < deadline:
            current = self.image().rgb
            if (before is None or current != before.rgb) and current == previous:
                return
            previous = current
            time.sleep(0.3)
        raise AssertionError(f"the window did not change within {timeout} s")

    # The window

    def wait_for_popover(self, shown=True):
        """Waits until the wallet page has asked for the popover shown (or hidden) and the window
        shows it covering the market page's middle (or no longer does). A page starting on a loaded
        machine takes long to ask; the bound is on a page that never does."""
        calls = self.wallet_commands("wallet_visible")
        if (calls[-1]["args"]["visible"] if calls else False) != shown:
            self.wait_for_command("wallet_visible", {"visible": shown}, after=len(calls))
        calls = self.wallet_commands("wallet_visible")
        asked = calls[-1]["received_us"] / 1e6 if calls else time.monotonic()
        middle = []

        def drawn(image):
            middle[:] = [image.pixel(image.width // 2, image.height // 2)]
            return near(middle[0], MARKET_GREEN) != shown

        try:
            wait_for_image(self.desktop, self.window, drawn, f"the popover {'shown' if shown else 'hidden'}", PAINT_BOUND)
        except AssertionError as failure:
            raise AssertionError(f"{failure}, {time.monotonic() - asked:.1f} s after the page asked for it; "
                                 f"the window's middle was {middle[0] if middle else 'never read'}") from None

    def wait_until_approvable(self, timeout=60):
        """Waits until the screen's approving button is enabled and gives its middle in the window
        (the median of its accent pixels)."""
        image = wait_for_image(self.desktop, self.window, lambda i: len(accent_points(i)) >= BUTTON_SAMPLES,
                               "an enabled approving button", timeout)
        points = accent_points(image)
        return (sorted(x for x, _ in points)[len(points) // 2], sorted(y for _, y in points)[len(points) // 2])

    def press_when_approvable(self, *keys):
        """Keys for a screen that starts focused on no control, pressed once it can approve: the
        first Tab reaches its first button."""
        self.wait_until_approvable()
        self.keys(*keys)

    def click_at(self, x, y):
        self.desktop.xdotool("mousemove", "--window", self.window, str(x), str(y), "click", "1")

    def keys(self, *names):
        for key in names:
            self.desktop.xdotool("key", "--clearmodifiers", key)

    def type(self, text):
        before = self.image()
        self.desktop.xdotool("type", "--delay", "15", text)
        self.wait_for_repaint(before)

    def click_corner(self):
        """A click on the scrim, outside the dialog, near the window's lower right corner."""
        image = WindowImage(self.desktop, self.window)
        self.desktop.xdotool("mousemove", "--window", self.window, str(image.width - 30),
                             str(image.height - 30), "click", "1")

    def shot(self, screen, still=True):
        """A screenshot of the whole display, once the window holds still unless `still` is false
        (a wait that ran out shows the window as it is)."""
        if still:
            self.wait_for_repaint(None)
        self.shots += 1
        return self.desktop.screenshot(
            os.path.join(build_dir(), f"e2e-wallet-{self.name}-{self.shots:02d}-{screen}.png"))
