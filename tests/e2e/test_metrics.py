"""desktop_metrics in the real program: the shell counts the samples of a run from the market page
and refuses the rest; /metrics.js sends its own "ready" once the bridge is active."""
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import hosts

DECLARATION = '<meta name="quill-product" content="market2">\n<meta name="quill-native-policy" content="2">'
INVALID = {"error": "Invalid metric"}
WRONG_SOURCE = {"error": "Invalid metric source"}
ACCEPTED = {"result": None}


def reader_error(reason):
    return {"error": f"invalid args `sample` for command `desktop_metrics`: {reason}"}


def run(scenario, declaration=""):
    page = Route(fixture("metrics", "market.html", scenario=scenario, declaration=declaration))
    with HttpsServer(hosts()["MARKET_HOST"], {"/market": page}) as server, Desktop() as desktop:
        desktop.start_program()
        desktop.wait_for_window()
        return server.result(timeout=60)


def answers(rest):
    return [{key: value for key, value in answer.items() if key != "visibility_before"} for answer in rest]


class Metrics(unittest.TestCase):
    def test_a_run_accepts_65_samples_from_the_market_page(self):
        result = run("direct")
        self.assertEqual(result["refusedRoute"], [WRONG_SOURCE, WRONG_SOURCE])
        self.assertEqual(result["sevenElements"], ACCEPTED)
        self.assertEqual(result["sixElements"], reader_error(
            "invalid length 6, expected struct Sample with 7 elements"))
        self.assertEqual(result["extraKey"], reader_error(
            "unknown field `extra`, expected one of `kind`, `elapsed`, `frames`, `median`, `p95`, `bridge`, `visible`"))
        # The array sample was the first of 65; refused routes and reader errors counted nothing.
        self.assertEqual(answers(result["rest"]), [ACCEPTED] * 64 + [INVALID])
        self.assertEqual(result["afterLimit"], INVALID)
        self.assertEqual(result["refusedRouteAfterLimit"], WRONG_SOURCE)

    def test_the_sampling_script_sends_ready_once_the_bridge_is_active(self):
        result = run("bridged", DECLARATION)
        self.assertTrue(result["bridge"])
        rest = result["rest"]
        visibility = rest[-1]["visibility_before"]
        self.assertEqual(answers(rest), [ACCEPTED] * (64 - visibility) + [INVALID])


if __name__ == "__main__":
    unittest.main()
