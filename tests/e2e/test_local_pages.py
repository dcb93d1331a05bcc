"""The local scheme in the real program, seen from the stand-in wallet page (the one local page
reachable without an update): its policy is the compiled one, it refuses inline scripts and it
keeps the page from reading its own origin."""
import base64
import hashlib
import json
import os
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import STANDIN_PROGRAM, build_dir, hosts

ASSETS = ["/wallet.html", "/index.html", "/wallet.js", "/wallet.css", "/market-wallet.css", "/cat.svg",
          "/Supreme.ttf", "/ClashDisplay.ttf", "/updater.html", "/updater.js", "/updater.css",
          "/bridge.js", "/metrics.js"]


def script_hash(name):
    # The stand-in program serves the stand-in build of the wallet page's script.
    built = os.path.join("standin", name) if name == "wallet.js" else name
    with open(os.path.join(build_dir(), "dist", built), "rb") as f:
        return "'sha256-" + base64.b64encode(hashlib.sha256(f.read()).digest()).decode() + "'"


def expected_policy():
    h = hosts()
    hashes = " ".join(script_hash(name) for name in ("updater.js", "metrics.js", "wallet.js", "bridge.js"))
    return (f"default-src 'self'; script-src 'self' {hashes}; style-src 'self'; "
            f"img-src 'self' data: https://{h['IMAGE_HOST']} https://{h['API_HOST']} https://{h['SOCIAL_HOST']}; "
            # The test stack's chain RPC endpoint is the root of its host.
            f"connect-src ipc: http://ipc.localhost https://{h['CHAIN_HOST']}/ https://{h['API_HOST']}; "
            "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'")


def run_plan(plan):
    """What the stand-in wallet page answers for a request carrying the plan."""
    page = Route(fixture("local", "market.html", plan=json.dumps(plan)))
    with HttpsServer(hosts()["MARKET_HOST"], {"/market": page}) as server, Desktop() as desktop:
        desktop.start_program(binary=STANDIN_PROGRAM)
        desktop.wait_for_window()
        return server.result(timeout=60)


def invalid_args(key, command, reason):
    return {"error": f"invalid args `{key}` for command `{command}`: {reason}"}


class LocalPages(unittest.TestCase):
    def test_the_wallet_page_runs_under_the_policy(self):
        probe = run_plan({"probe": True})["probe"]

        policy = expected_policy()
        self.assertEqual(probe["origin"], "quill://localhost/wallet.html")
        self.assertFalse(probe["inlineRan"])
        violations = probe["violations"]
        self.assertIn({"directive": "script-src-elem", "blocked": "inline", "policy": policy}, violations)
        # Not even its own origin may be read: every asset fetch is a connect-src violation.
        for path in ASSETS:
            self.assertIn("error", probe["assets"][path], path)
            self.assertIn({"directive": "connect-src", "blocked": f"quill://localhost{path}", "policy": policy},
                          violations, path)
        self.assertEqual(len(violations), 1 + len(ASSETS))

    def test_a_wallet_result_reaches_the_market_page_unchanged(self):
        answer = {"z": 1, "a": {"y": [1, {"c": None, "b": "\u00e9"}], "x": True}}
        self.assertEqual(json.dumps(run_plan({"result": answer})["probe"]), json.dumps(answer))

    def test_argument_errors_reach_a_granted_local_page(self):
        commands = [
            ["wallet_finished", {"id": -1}],
            ["wallet_finished", {"id": 1.5}],
            ["wallet_finished", {}],
            ["wallet_result", {"id": 1, "epoch": 0, "failure": [4001]}],
            ["wallet_result", {"id": 1, "epoch": 0, "failure": {"code": 4001.5, "message": "x"}}],
            ["wallet_ready", {"channel": "__CHANNEL__:x"}],
            ["storage_get", {}],
            ["wallet_request", {"method": "eth_chainId", "params": []}],
        ]
        done = run_plan({"do": commands, "report": True})["probe"]["done"]
        self.assertEqual(done, [
            invalid_args("id", "wallet_finished", "invalid value: integer `-1`, expected u64"),
            invalid_args("id", "wallet_finished", "invalid type: floating point `1.5`, expected u64"),
            invalid_args("id", "wallet_finished", "command wallet_finished missing required key id"),
            invalid_args("failure", "wallet_result", "invalid length 1, expected struct WalletError with 2 elements"),
            invalid_args("failure", "wallet_result", "invalid type: floating point `4001.5`, expected i32"),
            invalid_args("channel", "wallet_ready",
                         'invalid channel value `"__CHANNEL__:x"`, expected a string in the `__CHANNEL__:ID` format'),
            invalid_args("key", "storage_get", "command storage_get missing required key key"),
            {"error": "Command wallet_request not allowed by ACL"},
        ])


if __name__ == "__main__":
    unittest.main()
