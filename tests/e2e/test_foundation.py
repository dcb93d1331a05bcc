"""The program's window, command bridge, second launch and exit statuses."""
import os
import subprocess
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.holds import Hold
from tests.e2e.harness.stack_files import build_dir, hosts, program


def market(scenario):
    page = Route(fixture("foundation", "market.html", scenario=scenario))
    return HttpsServer(hosts()["MARKET_HOST"], {"/market": page, "/market/docs": page})


class WindowAndBridge(unittest.TestCase):
    def test_window_opens_on_the_market_page_and_grants_hold(self):
        with market("bridge") as server, Desktop() as desktop:
            desktop.start_program("--ignored-argument")
            window = desktop.wait_for_window()
            result = server.result()
            geometry = desktop.xdotool("getwindowgeometry", window)
            desktop.screenshot(os.path.join(build_dir(), "e2e-market-window.png"))

        self.assertIn("Geometry: 1440x900", geometry)
        self.assertTrue(result["hasShellApi"])
        self.assertEqual(result["granted"], {"error": (
            "invalid args `sample` for command `desktop_metrics`: "
            'invalid type: string "not a sample", expected struct Sample')})
        self.assertEqual(result["missingKey"], {"error": (
            "invalid args `params` for command `wallet_request`: "
            "command wallet_request missing required key params")})
        self.assertEqual(result["ungranted"], {"error": "Command wallet_ready not allowed by ACL"})
        self.assertEqual(result["unknown"], {"error": "Command no_such_command not allowed by ACL"})
        self.assertEqual(result["caseVariant"], {"error": "Command Wallet_request not allowed by ACL"})

    def test_page_outside_the_market_prefixes_is_refused(self):
        with market("outsidePrefix") as server, Desktop() as desktop:
            desktop.start_program()
            result = server.result()
        self.assertEqual(result["outside"], {"error": "Command wallet_request not allowed by ACL"})

    def test_frames_cannot_reach_the_command_handler(self):
        with market("frames") as server, Desktop() as desktop:
            desktop.start_program()
            result = server.result()
        for frame in ("sameOrigin", "crossOrigin"):
            self.assertEqual(result[frame], {"shellApi": "undefined", "handler": "undefined",
                                             "replied": False}, frame)
        self.assertIn("error", result["top"])
        self.assertIn("expected struct Sample", result["top"]["error"])


class Lifecycle(unittest.TestCase):
    def start_minimised(self, desktop, server):
        """The first instance, its page loaded and its window minimised."""
        first = desktop.start_program()
        window = desktop.wait_for_window()
        server.result()
        desktop.xdotool("windowminimize", "--sync", window)
        desktop.wait_until(lambda: desktop.window_state(window) == "Iconic", "minimised")
        return first, window

    def assert_raised(self, desktop, first, window):
        desktop.wait_until(lambda: desktop.window_state(window) == "Normal"
                           and desktop.xdotool("getactivewindow") == window,
                           "unminimised and focused")
        self.assertIsNone(first.poll())

    def test_second_launch_raises_the_first_window_and_exits(self):
        with market("bridge") as server, Desktop() as desktop:
            first, window = self.start_minimised(desktop, server)
            second = desktop.start_program("https://example.com/ignored", "--flag")
            self.assertEqual(second.wait(timeout=20), 0)
            self.assertEqual(second.stderr_text(), "")
            self.assert_raised(desktop, first, window)
            self.assertEqual(desktop.xdotool("search", "--onlyvisible", "--name", "^quillmarket$"), window)

    def test_second_launches_while_the_main_thread_is_held_exit_0_and_the_window_rises_after(self):
        with market("ticking") as server, Desktop() as desktop:
            first, window = self.start_minimised(desktop, server)
            hold = Hold(desktop, "main-thread")
            hold.wait_held()
            for launch in range(2):
                second = desktop.start_program()
                self.assertEqual(second.wait(timeout=60), 0, launch)
                self.assertEqual(second.stderr_text(), "", launch)
            # Nothing on the main thread has run meanwhile.
            self.assertEqual(desktop.window_state(window), "Iconic")
            hold.release()
            self.assert_raised(desktop, first, window)

    def test_closing_the_window_ends_the_program_with_status_0(self):
        with market("bridge") as server, Desktop() as desktop:
            process = desktop.start_program()
            window = desktop.wait_for_window()
            server.result()
            desktop.xdotool("windowactivate", "--sync", window)
            desktop.xdotool("key", "--clearmodifiers", "alt+F4")
            self.assertEqual(process.wait(timeout=20), 0)

    def test_start_up_failure_exits_101_with_the_fixed_message(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        done = subprocess.run([program()], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 101)
        self.assertTrue(done.stderr.startswith("quillmarket desktop startup failed: "), done.stderr)


if __name__ == "__main__":
    unittest.main()
