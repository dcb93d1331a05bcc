"""The local scheme in the real program, seen from the stand-in wallet page (the one local page
reachable without an update): its policy is the compiled one, it refuses inline scripts and it
keeps the page from reading its own origin."""
import base64
import hashlib
import os
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import build_dir, hosts

ASSETS = ["/wallet.html", "/index.html", "/wallet.js", "/wallet.css", "/market-wallet.css", "/cat.svg",
          "/Supreme.ttf", "/ClashDisplay.ttf", "/updater.html", "/updater.js", "/updater.css",
          "/bridge.js", "/metrics.js"]


def script_hash(name):
    with open(os.path.join(build_dir(), "dist", name), "rb") as f:
        return "'sha256-" + base64.b64encode(hashlib.sha256(f.read()).digest()).decode() + "'"


def expected_policy():
    h = hosts()
    hashes = " ".join(script_hash(name) for name in ("updater.js", "metrics.js", "wallet.js", "bridge.js"))
    return (f"default-src 'self'; script-src 'self' {hashes}; style-src 'self'; "
            f"img-src 'self' data: https://{h['IMAGE_HOST']} https://{h['API_HOST']} https://{h['SOCIAL_HOST']}; "
            # The test stack's chain RPC endpoint is the root of its host.
            f"connect-src ipc: http://ipc.localhost https://{h['CHAIN_HOST']}/ https://{h['API_HOST']}; "
            "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'")


class LocalPages(unittest.TestCase):
    def test_the_wallet_page_runs_under_the_policy(self):
        with HttpsServer(hosts()["MARKET_HOST"], {"/market": Route(fixture("local", "market.html"))}) as server, \
                Desktop() as desktop:
            desktop.start_program()
            desktop.wait_for_window()
            probe = server.result(timeout=60)["probe"]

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


if __name__ == "__main__":
    unittest.main()
