"""The wallet broker end to end: the market fixture page, the stand-in wallet page, real X input."""
import os
import subprocess
import time
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.pixels import WindowImage
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import STANDIN_PROGRAM, build_dir, hosts

CANCELLED = {"code": 4001, "message": "Wallet request cancelled."}
MARKET_GREEN = (34, 170, 102)
PANEL = (204, 0, 255)


def refused(message):
    return {"error": {"code": -32602, "message": message}}


def market(scenario):
    server = HttpsServer(hosts()["MARKET_HOST"], {"/market": Route(fixture("broker", "market.html", scenario=scenario))})
    server.routes["/__go"] = Route("wait", "text/plain")
    return server


def go(server, step):
    server.routes["/__go"] = Route(step, "text/plain")


def save(desktop, name):
    desktop.screenshot(os.path.join(build_dir(), f"e2e-broker-{name}.png"))


class Relay(unittest.TestCase):
    def test_requests_answers_refusals_and_cancellations(self):
        with market("relay") as server, Desktop() as desktop:
            desktop.start_program(binary=STANDIN_PROGRAM)
            desktop.wait_for_window()
            result = server.result(timeout=60)

        self.assertEqual(result["chainId"], {"value": "0x1237"})
        self.assertEqual(result["netVersion"], {"value": "4663"})
        self.assertEqual(result["haptic"], {"value": None})
        self.assertEqual(result["nullParams"], {"error": {"code": -32602, "message": "Invalid wallet parameters."}})
        self.assertEqual(result["unsupported"], refused("Unsupported wallet method."))
        self.assertEqual(result["otherCase"], refused("Unsupported wallet method."))
        self.assertEqual(result["tooLarge"], refused("Request too large."))
        self.assertEqual(result["forwarded"], {"value": result["forwardedExpected"]})
        self.assertEqual(result["failure"], {"error": {"code": 4100, "message": "Log in to your wallet first."}})

        report = result["report"]["value"]
        message = report["message"]
        self.assertEqual(message["method"], "eth_blockNumber")
        self.assertEqual(message["id"], 3)
        context, session, bad_session, no_address = report["done"]
        self.assertEqual(context["value"]["epoch"], message["epoch"])
        self.assertEqual(session, {"value": None})
        self.assertEqual(bad_session, {"error": {"code": -32602, "message": "Invalid address."}})
        self.assertEqual(no_address, {"value": None})

        self.assertEqual(result["byWalletCancel"], [{"error": CANCELLED}, {"error": CANCELLED}])
        self.assertEqual(result["byPushState"], {"error": CANCELLED})
        accounts = [value for name, value in result["events"] if name == "accountsChanged"]
        self.assertEqual(accounts, [[result["address"]], []])


class FocusLoss(unittest.TestCase):
    def test_focus_loss_cancels_and_visibility_follows_the_focus(self):
        with market("focus") as server, Desktop() as desktop:
            desktop.start_program(binary=STANDIN_PROGRAM)
            window = desktop.wait_for_window()
            desktop.xdotool("windowactivate", "--sync", window)
            self.assertEqual(server.result(timeout=60), {"phase": "holding"})
            time.sleep(1)
            other = subprocess.Popen(["xmessage", "-title", "quill-other", "another window"], env=desktop.env())
            desktop.processes.append(other)
            other_window = desktop.wait_for_window("quill-other")
            desktop.xdotool("windowactivate", "--sync", other_window)
            time.sleep(1)
            desktop.xdotool("windowactivate", "--sync", window)
            time.sleep(1)
            go(server, "refocused")
            result = server.result()

        self.assertEqual(result["byFocusLoss"], {"error": CANCELLED})
        visibility = [value for name, value in result["events"] if name == "visibilityChanged"]
        self.assertIn(False, visibility)
        self.assertEqual(visibility[-1], True)
        self.assertLess(visibility.index(False), len(visibility) - 1)


class Popover(unittest.TestCase):
    def test_popover_is_transparent_takes_no_input_while_hidden_and_shows_and_hides(self):
        with market("popover") as server, Desktop() as desktop:
            desktop.start_program(binary=STANDIN_PROGRAM)
            window = desktop.wait_for_window()
            desktop.xdotool("windowactivate", "--sync", window)
            created = server.result(timeout=60)
            time.sleep(1)
            hidden_image = WindowImage(desktop, window)
            save(desktop, "hidden")
            desktop.xdotool("mousemove", "--window", window, "100", "100", "click", "1")
            time.sleep(1)
            go(server, "clicked")
            shown = server.result()
            time.sleep(1)
            shown_image = WindowImage(desktop, window)
            save(desktop, "shown")
            desktop.xdotool("mousemove", "--window", window, "100", "100", "click", "1")
            time.sleep(1)
            go(server, "clicked-shown")
            hidden = server.result()
            time.sleep(1)
            after_image = WindowImage(desktop, window)

        self.assertEqual(created["phase"], "created")
        width, height = hidden_image.width, hidden_image.height
        centre = (width // 2, height // 2 + 100)
        corner = (width - 20, height - 20)
        # Hidden: the market page everywhere, and its click target gets the click.
        self.assertEqual(hidden_image.pixel(*centre), MARKET_GREEN)
        self.assertEqual(shown["clicksWhileHidden"], 1)
        # Shown: the wallet's panel over the middle, the market page through its transparent rest,
        # and the click goes to the wallet page.
        self.assertEqual(shown["shown"], {"value": "shown"})
        self.assertEqual(shown_image.pixel(*centre), PANEL)
        self.assertEqual(shown_image.pixel(*corner), MARKET_GREEN)
        self.assertEqual(hidden["clicksWhileShown"], 0)
        self.assertEqual(hidden["hidden"], {"value": "hidden"})
        self.assertEqual(after_image.pixel(*centre), MARKET_GREEN)
        visibility = [value for name, value in hidden["events"] if name == "visibilityChanged"]
        self.assertEqual(visibility[-2:], [False, True])


if __name__ == "__main__":
    unittest.main()
