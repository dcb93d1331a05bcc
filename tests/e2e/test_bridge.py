"""The market page bridge in the real program: fixture market pages check what they get and post
their findings; the stand-in wallet page holds and answers the forwarded requests."""
import json
import time
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import STANDIN_PROGRAM, hosts

# Addresses the shell loads but where the bridge must stay away, each with a declaration; the
# first ones are allowed routes with a missing or wrong declaration.
INERT_PAGES = [
    "/market?meta=none",
    "/market?meta=no-product",
    "/market?meta=wrong-product",
    "/market?meta=no-policy",
    "/market?meta=wrong-policy",
    "/market//?meta=declared",
    "/market?meta=declared&q=%zz",
    "/market?meta=declared&x=/%2e%2e/",
    "/market/inventory?meta=declared#/./",
]


def sequence():
    return [f"{path.split('?')[0]}?step={i}&{path.split('?')[1]}" for i, path in enumerate(INERT_PAGES)]


def market_server(page, **routes):
    """Serves `page` as the market page (and at `routes`) with the shared checks."""
    served = {"/market": Route(page), **{path: Route(body) for path, body in routes.items()},
              "/fixture-checks.js": Route(fixture("bridge", "checks.js"), "text/javascript")}
    return HttpsServer(hosts()["MARKET_HOST"], served)


def start(desktop):
    desktop.start_program(binary=STANDIN_PROGRAM)
    desktop.wait_for_window()


def wait_for_wallet_page(desktop, timeout=300):
    """Waits until the wallet page has registered (its wallet_ready in the test build's command
    log); a bound on a page that never does, far above a start on a loaded machine."""
    def commands():
        try:
            with open(desktop.data_path("test-commands.jsonl")) as log:
                return [(c["view"], c["command"]) for c in map(json.loads, log)]
        except FileNotFoundError:
            return []
    deadline = time.monotonic() + timeout
    while ("wallet", "wallet_ready") not in commands():
        if time.monotonic() > deadline:
            raise AssertionError(
                f"the wallet page did not register within {timeout} s; the shell got {commands()}")
        time.sleep(0.1)


def run_page(page, results=1, **routes):
    """Serves `page` as the market page (and at `routes`), starts the program, returns the results."""
    with market_server(page, **routes) as server, Desktop() as desktop:
        start(desktop)
        return [server.result(timeout=60) for _ in range(results)]


class Bridge(unittest.TestCase):
    def assert_passed(self, result):
        failed = [check for check in result["checks"] if not check["ok"]]
        self.assertEqual(failed, [], json.dumps(result, indent=1))
        self.assertTrue(result["ok"])

    def test_a_declared_page_gets_the_bridge_in_its_top_frame(self):
        (result,) = run_page(fixture("bridge", "declared.html"))
        self.assert_passed(result)

    def test_pages_that_do_not_qualify_stay_without_a_bridge(self):
        page = fixture("bridge", "inert.html", sequence=json.dumps(sequence()))
        results = run_page(page, results=len(INERT_PAGES), **{"/market//": page, "/market/inventory": page})
        self.assertEqual([r["step"] for r in results], list(range(len(INERT_PAGES))))
        for result in results:
            self.assert_passed(result)

    def test_leaving_the_routes_silences_the_provider_but_is_still_reported(self):
        (result,) = run_page(fixture("bridge", "route-leave.html"))
        self.assert_passed(result)

    def test_the_33rd_request_under_way_is_refused(self):
        # The stand-in wallet tells the web API host of each request it holds: the page sends its
        # request past the bridge once all 32 are held, and not after a guess at how long that takes.
        api_host = hosts()["API_HOST"]
        page = fixture("bridge", "pending-limit.html", api=f"https://{api_host}/__result")
        with HttpsServer(api_host) as wallet, market_server(page) as server, Desktop() as desktop:
            server.routes["/__go"] = Route("wait", "text/plain")
            start(desktop)
            # Starting the wallet page's web process alone can take half a minute on a loaded
            # machine: the holds are waited for once the page has registered.
            wait_for_wallet_page(desktop)
            held = {wallet.result(timeout=60)["held"] for _ in range(32)}
            server.routes["/__go"] = Route("all held", "text/plain")
            result = server.result(timeout=60)
        self.assertEqual(len(held), 32)
        self.assert_passed(result)

    def test_the_profile_button_opens_the_wallet_unless_it_asks_to_connect(self):
        (result,) = run_page(fixture("bridge", "profile-button.html"))
        self.assert_passed(result)


if __name__ == "__main__":
    unittest.main()
