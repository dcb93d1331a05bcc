"""Call texts that a hostile market page hands the shell's transport itself: nesting that once
overflowed the stack, a key given twice, and calls longer than any the market page may make. The
program answers them and goes on."""
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import PROGRAM, STANDIN_PROGRAM, hosts

UNREADABLE = {"error": "The command call could not be read"}
TOO_LARGE = {"error": {"code": -32602, "message": "Request too large."}}


def run(scenario, binary=PROGRAM):
    """Serves the hostile page as the market page; returns its findings and the program's status
    afterwards (None while it runs)."""
    page = Route(fixture("hostile", "market.html", scenario=scenario))
    with HttpsServer(hosts()["MARKET_HOST"], {"/market": page}) as server, Desktop() as desktop:
        program = desktop.start_program(binary=binary)
        desktop.wait_for_window()
        try:
            result = server.result(timeout=90)
        except AssertionError as error:
            raise AssertionError(f"{error}; the program's status: {program.poll()}") from None
        return result, program.poll()


class HostileCalls(unittest.TestCase):
    def test_calls_nested_200000_deep_are_unreadable_and_the_program_goes_on(self):
        result, status = run("deepCalls")
        self.assertEqual(result["params"], UNREADABLE)
        self.assertEqual(result["sample"], UNREADABLE)
        self.assertEqual(result["id"], UNREADABLE)
        self.assertEqual(result["afterwards"], {"result": "0x1237"})
        self.assertIsNone(status)

    def test_a_key_given_twice_in_a_sample_is_refused_and_not_counted(self):
        result, status = run("repeatedKey")
        self.assertEqual(result["repeated"], {
            "error": "invalid args `sample` for command `desktop_metrics`: duplicate field `kind`"})
        self.assertEqual(result["accepted"], 65)
        self.assertEqual(result["refusal"], {"error": "Invalid metric"})
        self.assertIsNone(status)

    def test_calls_longer_than_any_market_call_are_refused_by_their_command_unread(self):
        result, status = run("longCalls", binary=STANDIN_PROGRAM)
        self.assertEqual(result["signing"], TOO_LARGE)
        self.assertEqual(result["overByOne"], TOO_LARGE)
        self.assertEqual(result["atTheLimit"],
                         {"error": {"code": -32602, "message": "Invalid wallet parameters."}})
        self.assertEqual(result["sample"], {"error": "Invalid metric"})
        self.assertEqual(result["ungranted"], {"error": "Command wallet_ready not allowed by ACL"})
        self.assertEqual(result["commandLast"], UNREADABLE)
        self.assertTrue(result["largestForwarded"])
        self.assertEqual(result["afterwards"], {"result": "0x1237"})
        self.assertIsNone(status)


if __name__ == "__main__":
    unittest.main()
