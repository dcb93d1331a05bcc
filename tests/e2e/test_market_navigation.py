"""The market view's navigation policy end to end: sub-frames and page scripts neither cancel a
pending wallet request nor open the desktop's browser; links the user follows in the top frame,
top-frame navigations and minimising do what they should. The stand-in wallet page holds the
request; a recording stand-in for the desktop's browser shows what was handed to it."""
import unittest

from tests.e2e.harness.browser import RecordingBrowser
from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import STANDIN_PROGRAM, hosts
from tests.e2e.harness.wallet import CANCELLED as WALLET_CANCELLED

CANCELLED = {"error": WALLET_CANCELLED}
MARKET = "https://" + hosts()["MARKET_HOST"]
# Any host but the market's; the test stack's certificate covers it.
THIRD = "https://" + hosts()["SOCIAL_HOST"]

# Where the fixture page puts what the test clicks, in window coordinates.
LINKS = {
    "followed": (100, 50),
    "new-window": (100, 160),
    "named": (100, 270),
    "prevented": (100, 380),
    "swapped": (100, 490),
    "elsewhere": (100, 600),
    # A plain area, where the page plants a click of its own on a link.
    "planted": (100, 710),
    # The link that fills a srcdoc frame of the page.
    "inside": (450, 100),
}
CLICKS = ["inside", "named", "prevented", "swapped", "elsewhere", "planted", "new-window"]


def market(scenario):
    page = fixture("navigation", "market.html", scenario=scenario, third=THIRD)
    server = HttpsServer(hosts()["MARKET_HOST"], {
        "/market": Route(page),
        "/market/inventory": Route(page),
        "/market/docs": Route("<p>market docs</p>"),
        "/frame-page": Route("<p>another page of the market host</p>"),
    })
    server.routes["/__go"] = Route("wait", "text/plain")
    return server


def third_party():
    return HttpsServer(hosts()["SOCIAL_HOST"], {"*": Route("<p>third party</p>")})


def go(server, step):
    server.routes["/__go"] = Route(step, "text/plain")


def click(desktop, window, link, button=1):
    x, y = LINKS[link]
    desktop.xdotool("mousemove", "--window", window, str(x), str(y), "click", str(button))


class Navigation(unittest.TestCase):
    def start(self, desktop):
        browser = RecordingBrowser(desktop)
        desktop.start_program(binary=STANDIN_PROGRAM)
        window = desktop.wait_for_window()
        desktop.xdotool("windowactivate", "--sync", window)
        return browser, window

    def test_sub_frames_and_page_scripts_neither_cancel_nor_open_the_browser(self):
        with market("frames") as server, third_party() as other, Desktop() as desktop:
            browser, window = self.start(desktop)
            framed = server.result(timeout=90)
            # A middle click follows the link in place.
            click(desktop, window, "followed", button=2)
            go(server, "followed")
            followed = server.result()
            arrived = server.result()
            opened = browser.wait_for(1)

        # Every kind of frame leaves the request pending; only the market's routes and the
        # page's own documents load.
        self.assertEqual(framed.get("phase"), "framed", framed)
        self.assertEqual(framed["frames"], {
            "about:blank": {"pending": True, "url": "about:blank", "text": ""},
            "no address": {"pending": True, "url": "about:blank", "text": ""},
            "srcdoc": {"pending": True, "url": "about:srcdoc", "text": "written by the page"},
            "market route": {"pending": True, "url": MARKET + "/market/docs?frame", "text": "market docs"},
            "other page of the market host": {"pending": True, "url": "about:blank", "text": ""},
            "third party": {"pending": True, "url": "about:blank", "text": ""},
        })
        self.assertEqual(other.requests, [])
        # Neither a script's navigation of the top frame nor its pop-ups (window.open, a click on
        # a link to a new window) go anywhere.
        self.assertIsNone(framed["popup"])
        self.assertTrue(framed["pendingAfterScripts"])
        # The link the user followed opened once, the only address the browser was given, and
        # cancelled the request.
        self.assertEqual(opened, [THIRD + "/followed"])
        self.assertEqual(followed, {"phase": "followed", "outcome": CANCELLED, "again": True})
        # A top-frame navigation to a market route cancels what the wallet held.
        self.assertEqual(arrived, {"phase": "arrived", "held": []})

    def test_only_links_the_user_follows_in_the_top_frame_open_the_browser(self):
        with market("clicks") as server, third_party() as other, Desktop() as desktop:
            browser, window = self.start(desktop)
            self.assertEqual(server.result(timeout=90), {"phase": "holding"})
            steps = {}
            for step in CLICKS + ["followed"]:
                click(desktop, window, step)
                go(server, step)
                steps[step] = server.result()
            # A last address to open: anything opened before it has reached the browser too.
            click(desktop, window, "new-window")
            opened = browser.wait_for(3)

        # A link in a sub-frame, and every way the page has of turning the user's click into a
        # sub-frame's load or a later navigation of its own, open nothing and cancel nothing; a
        # new window the user asked for opens in the browser and cancels nothing; the top-frame
        # link the user followed opens once (though the page followed it in a frame too) and
        # cancels.
        for step in CLICKS:
            self.assertEqual(steps[step], {"phase": step, "pending": True}, step)
        self.assertEqual(steps["followed"], {"phase": "followed", "outcome": CANCELLED})
        self.assertEqual(sorted(opened), [THIRD + "/followed", THIRD + "/new-window", THIRD + "/new-window"])
        self.assertEqual(other.requests, [])

    def test_minimising_cancels_the_pending_request(self):
        with market("minimise") as server, third_party(), Desktop() as desktop:
            _, window = self.start(desktop)
            self.assertEqual(server.result(timeout=90), {"phase": "ready"})
            desktop.xdotool("windowminimize", "--sync", window)
            self.assertEqual(server.result(), {"phase": "holding"})
            # Already without the focus, the window is found minimised when it is resized.
            desktop.xdotool("windowsize", window, "1400", "880")
            result = server.result()

        self.assertEqual(result, {"phase": "minimised", "outcome": CANCELLED})


if __name__ == "__main__":
    unittest.main()
