"""Web processes that end under the program, and wallet messages that JavaScript would not take as
source: the market fixture page, the stand-in wallet page, real kills and real X input.

WebKit names no view's web process, so the tests tell them apart by the process tree: each page
runs in a WebKitWebProcess child of the program, started when its view first loads. The one there
once the market page has loaded, before any wallet request, is the market page's; the one that
appears with the first forwarded request is the wallet page's; the one that appears when the
market page is loaded again is its new one.
"""
import os
import signal
import time
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.pixels import WindowImage
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import STANDIN_PROGRAM, build_dir, hosts
from tests.e2e.harness.wallet import CANCELLED

MARKET_GREEN = (34, 170, 102)
# The theme's colour of a suggested action: the notice's reload button.
BUTTON_BLUE = (53, 132, 228)


def web_processes(program):
    """The pids of the program's WebKit web processes (its network process is not one)."""
    found = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        if parent == program.pid and name.startswith("WebKitWebProces"):
            found.add(int(entry))
    return found


def wait_for_value(desktop, read, what):
    """Waits until read() gives a true value, and gives that."""
    value = None

    def given():
        nonlocal value
        value = read()
        return value

    desktop.wait_until(given, what)
    return value


def new_process(desktop, program, known):
    """Waits for the one web process that is not among `known`."""
    fresh = wait_for_value(desktop, lambda: web_processes(program) - known, "a new web process")
    if len(fresh) != 1:
        raise AssertionError(f"more than one new web process: {fresh}")
    return fresh.pop()


def kill(pid):
    """Ends a web process as an out-of-memory kill would."""
    os.kill(pid, signal.SIGKILL)


def find_button(image):
    """The centre of the notice's button, or None while there is none."""
    xs, ys = [], []
    for y in range(0, image.height, 2):
        for x in range(0, image.width, 2):
            if image.near(x, y, BUTTON_BLUE, slack=24):
                xs.append(x)
                ys.append(y)
    if len(xs) < 50:
        return None
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


class Stack:
    """The market fixture page on the market host and the web API host that the stand-in tells."""

    def __init__(self, scenario):
        api_host = hosts()["API_HOST"]
        page = fixture("web_process", "market.html", scenario=scenario, api=f"https://{api_host}/__result")
        self.market = HttpsServer(hosts()["MARKET_HOST"], {"/market": Route(page)})
        self.market.routes["/__go"] = Route("wait", "text/plain")
        self.wallet = HttpsServer(api_host)

    def __enter__(self):
        self.market.__enter__()
        self.wallet.__enter__()
        return self

    def __exit__(self, *exc):
        self.wallet.__exit__(*exc)
        self.market.__exit__(*exc)

    def go(self, step):
        self.market.routes["/__go"] = Route(step, "text/plain")


def start(stack, desktop):
    program = desktop.start_program(binary=STANDIN_PROGRAM)
    window = desktop.wait_for_window()
    desktop.xdotool("windowactivate", "--sync", window)
    return program, window


class MarketCrash(unittest.TestCase):
    def test_market_page_comes_back_once_then_waits_for_the_reload_button(self):
        with Stack("market_crash") as stack, Desktop() as desktop:
            program, window = start(stack, desktop)
            self.assertEqual(stack.market.result(), {"phase": "loaded"})
            first_market = new_process(desktop, program, set())
            stack.go("request")
            first_hold = stack.wallet.result()
            wallet = new_process(desktop, program, {first_market})

            kill(first_market)
            first_killed = time.monotonic()
            # Its request is cancelled, and the page is loaded again in a new process.
            self.assertEqual(stack.wallet.result(), {"cancelled": first_hold["held"]})
            self.assertEqual(stack.market.result(), {"phase": "loaded"})
            second_hold = stack.wallet.result()
            second_market = new_process(desktop, program, {first_market, wallet})

            kill(second_market)
            self.assertLess(time.monotonic() - first_killed, 60,
                            "the machine was too slow to crash the page twice within a minute")
            self.assertEqual(stack.wallet.result(), {"cancelled": second_hold["held"]})
            # Within the minute: a notice instead of a reload.
            button = wait_for_value(desktop, lambda: find_button(WindowImage(desktop, window)),
                                    "the reload button shown")
            desktop.screenshot(os.path.join(build_dir(), "e2e-web-process-notice.png"))
            self.assertEqual(web_processes(program), {wallet})
            self.assertTrue(stack.market.results.empty())

            desktop.xdotool("mousemove", "--window", window, str(button[0]), str(button[1]), "click", "1")
            self.assertEqual(stack.market.result(), {"phase": "loaded"})
            desktop.wait_until(lambda: find_button(WindowImage(desktop, window)) is None, "the notice gone")
            self.assertEqual(len(web_processes(program) - {wallet}), 1)


class WalletCrash(unittest.TestCase):
    def test_wallet_page_ends_its_request_hides_and_comes_back_with_the_next_one(self):
        with Stack("wallet_crash") as stack, Desktop() as desktop:
            program, window = start(stack, desktop)
            self.assertEqual(stack.market.result(), {"phase": "loaded"})
            market = new_process(desktop, program, set())
            stack.go("request")
            held = stack.wallet.result()
            wallet = new_process(desktop, program, {market})

            kill(wallet)
            result = stack.market.result()
            image = WindowImage(desktop, window)

        self.assertEqual(result["crashed"], {"error": CANCELLED})
        self.assertEqual(result["again"], {"value": "again"})
        self.assertEqual(held, {"held": 1})
        # The shown popover went with its page: the market page is in front again.
        visibility = [value for name, value in result["events"] if name == "visibilityChanged"]
        self.assertEqual(visibility[-2:], [False, True])
        self.assertEqual(image.pixel(image.width // 2, image.height // 2), MARKET_GREEN)


class UndeliveredMessage(unittest.TestCase):
    def test_message_the_wallet_page_never_takes_ends_its_request_and_frees_its_place(self):
        cases = [
            # The page loaded again, so its channel leads to a document that is gone.
            ("wallet_reload", {"phase": "reloading", "before": {"value": "before"}}, {"silent": True}),
            # The page registered a channel number that it never opened.
            ("wallet_unopened", {"phase": "rebound", "before": {"value": "before"}}, None),
        ]
        for scenario, ready, wallet_says in cases:
            with self.subTest(scenario), Stack(scenario) as stack, Desktop() as desktop:
                start(stack, desktop)
                self.assertEqual(stack.market.result(), ready)
                if wallet_says is not None:
                    self.assertEqual(stack.wallet.result(), wallet_says)
                stack.go("silent")
                result = stack.market.result()
                # More than the 32 places: each one was freed when its message found no page.
                self.assertEqual(result["after"], [{"error": CANCELLED}] * 33)


class MessageText(unittest.TestCase):
    def test_deep_requests_leave_the_relay_open_and_proto_keys_reach_the_wallet_page(self):
        with Stack("message_text") as stack, Desktop() as desktop:
            start(stack, desktop)
            result = stack.market.result()

        # None of the deep requests is left holding a place.
        too_many = {"error": {"code": -32602, "message": "Too many wallet requests."}}
        self.assertEqual(len(result["deepCalls"]), 32)
        self.assertNotIn(too_many, result["deepCalls"])
        self.assertEqual(result["after"], {"value": "after"})
        self.assertEqual(result["proto"], {"__proto__": {"x": 1}, "y": 2})


if __name__ == "__main__":
    unittest.main()
