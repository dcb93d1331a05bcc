"""The wallet broker end to end: the market fixture page, the stand-in wallet page, real X input."""
import os
import subprocess
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.pixels import wait_for_image
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import STANDIN_PROGRAM, build_dir, hosts
from tests.e2e.harness.wallet import CANCELLED

MARKET_GREEN = (34, 170, 102)
TARGET_ORANGE = (255, 170, 0)
PANEL = (204, 0, 255)
# Inside the market page's click target.
TARGET = (100, 100)


def refused(message):
    return {"error": {"code": -32602, "message": message}}


def market(scenario):
    return HttpsServer(hosts()["MARKET_HOST"], {"/market": Route(fixture("broker", "market.html", scenario=scenario))})


def centre(image):
    """Inside the wallet's panel, below the market page's ticking counter."""
    return image.width // 2, image.height // 2 + 100


def click_target(desktop, window):
    desktop.xdotool("mousemove", "--window", window, *map(str, TARGET), "click", "1")


def save(desktop, name):
    desktop.screenshot(os.path.join(build_dir(), f"e2e-broker-{name}.png"))


class Relay(unittest.TestCase):
    def test_requests_answers_refusals_and_cancellations(self):
        with market("relay") as server, Desktop() as desktop:
            desktop.start_program(binary=STANDIN_PROGRAM)
            desktop.wait_for_window()
            result = server.result(timeout=120)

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
            # The stand-in wallet holds the request.
            self.assertEqual(server.result(timeout=60), {"phase": "holding"})
            other = subprocess.Popen(["xmessage", "-title", "quill-other", "another window"], env=desktop.env())
            desktop.processes.append(other)
            other_window = desktop.wait_for_window("quill-other")
            desktop.xdotool("windowactivate", "--sync", other_window)
            self.assertEqual(server.result(), {"phase": "cancelled"})
            desktop.xdotool("windowactivate", "--sync", window)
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
            # Pixels and clicks only once the market page has painted its target; the wallet page
            # has loaded, hidden, by now.
            hidden_image = wait_for_image(desktop, window, lambda image: image.pixel(*TARGET) == TARGET_ORANGE,
                                          "the market page")
            save(desktop, "hidden")
            click_target(desktop, window)
            shown = server.result()
            # The panel paints seconds after the wallet page is told it is shown on a loaded machine.
            shown_image = wait_for_image(desktop, window, lambda image: image.pixel(*centre(image)) == PANEL,
                                         "the wallet's panel")
            save(desktop, "shown")
            click_target(desktop, window)
            hidden = server.result()
            after_image = wait_for_image(desktop, window,
                                         lambda image: image.pixel(*centre(image)) == MARKET_GREEN,
                                         "the market page again")

        self.assertEqual(created["phase"], "created")
        corner = (shown_image.width - 20, shown_image.height - 20)
        # Hidden: the market page everywhere, and its click target gets the click.
        self.assertEqual(hidden_image.pixel(*centre(hidden_image)), MARKET_GREEN)
        self.assertEqual(shown["clicksWhileHidden"], 1)
        # Shown: the wallet's panel over the middle, the market page through its transparent rest,
        # and the click goes to the wallet page.
        self.assertEqual(shown["shown"], {"value": "shown"})
        self.assertEqual(shown_image.pixel(*centre(shown_image)), PANEL)
        self.assertEqual(shown_image.pixel(*corner), MARKET_GREEN)
        self.assertEqual(hidden["walletClicks"], 1)
        self.assertEqual(hidden["clicksWhileShown"], 0)
        self.assertEqual(hidden["hidden"], {"value": "hidden"})
        self.assertEqual(after_image.pixel(*centre(after_image)), MARKET_GREEN)
        visibility = [value for name, value in hidden["events"] if name == "visibilityChanged"]
        self.assertEqual(visibility[-2:], [False, True])


if __name__ == "__main__":
    unittest.main()
