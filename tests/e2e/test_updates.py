"""The update flow end to end: a signed feed on the CDN host, the banner docked under the market
view, the download, the wait for the wallet, the install into the test dpkg root and the restart."""
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.directory_openings import DirectoryOpenings
from tests.e2e.harness.stack_files import STANDIN_PROGRAM, build_dir
from tests.e2e.harness.updates import (ACCENT, BANNER, BORDER, MARKET, TRACK, VERSION, Cdn, Window, build_package,
                                       click_install, click_later, dpkg_root, market_server, signature, step,
                                       wait_for)
from tests.e2e.harness.wallet import CANCELLED

RESTARTING = {"error": {"code": -32602, "message": "quillmarket is restarting to finish an update."}}


def save(desktop, name):
    desktop.screenshot(os.path.join(build_dir(), f"e2e-updates-{name}.png"))


def running_children(pid):
    """The process's children that still run (an exec leaves the old image's exited ones unreaped)."""
    found = set()
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as f:
            found.update(f.read().split())
    running = set()
    for child in found:
        try:
            with open(f"/proc/{child}/stat") as f:
                if f.read().rpartition(")")[2].split()[0] != "Z":
                    running.add(child)
        except FileNotFoundError:
            pass
    return running


class UpdateFlow(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(dpkg_root(), ignore_errors=True)
        self.work = tempfile.mkdtemp(prefix="quill-updates-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def test_banner_progress_bad_signature_and_later(self):
        package = build_package(self.work, "update")
        other = build_package(self.work, "other")
        with open(package, "rb") as f:
            cdn = Cdn(f.read(), signature(other))
        with market_server() as market, cdn, Desktop() as desktop:
            process = desktop.start_program(binary=STANDIN_PROGRAM)
            window = desktop.wait_for_window()
            desktop.xdotool("windowactivate", "--sync", window)
            market.result(timeout=60)

            # Docked along the bottom: 76 px of banner under the market view, which ends just above.
            available = wait_for(desktop, window, Window.banner_drawn, "the banner")
            save(desktop, "available")
            self.assertTrue(available.near(10, available.top, BORDER))
            self.assertTrue(available.near(available.width // 2, available.top - 1, MARKET))
            self.assertTrue(available.near(10, available.height - 1, BANNER))
            self.assertTrue(available.install_button()[2])
            self.assertEqual(available.text_lines(), 1)

            # The download stops half-way: the progress line under the banner stands at half width.
            cdn.hold = threading.Event()
            click_install(desktop, window, available)
            halfway = wait_for(desktop, window, lambda image: image.near(image.width // 4, image.height - 1, ACCENT)
                               and image.near(3 * image.width // 4, image.height - 1, TRACK), "half the progress")
            save(desktop, "downloading")
            self.assertIs(halfway.install_button()[2], False)
            cdn.hold.set()

            # Another package's signature: the error under the title, the retry enabled, nothing installed.
            failed = wait_for(desktop, window, lambda image: image.install_button()[2] is True, "the retry")
            save(desktop, "error")
            self.assertEqual(failed.text_lines(), 2)
            self.assertLess(failed.install_button()[1] - failed.install_button()[0],
                            available.install_button()[1] - available.install_button()[0])
            self.assertFalse(os.path.exists(dpkg_root()))

            # "Later": the banner goes and the market view takes the whole window.
            click_later(desktop, window, failed)
            dismissed = wait_for(desktop, window, lambda image: image.near(10, image.height - 1, MARKET), "the market alone")
            save(desktop, "dismissed")
            self.assertTrue(dismissed.near(10, dismissed.top + 38, MARKET))

            # After the failure the wallet answers and the window closes again.
            self.assertEqual(step(market, "probe")["chainId"], {"value": "0x1237"})
            desktop.xdotool("key", "--clearmodifiers", "alt+F4")
            self.assertEqual(process.wait(timeout=20), 0)

    def test_install_waits_for_wallet_work_then_installs_and_restarts(self):
        started, release = os.path.join(self.work, "started"), os.path.join(self.work, "release")
        # The installation holds still until the test lets it go, so the restart flag can be seen.
        package = build_package(self.work, "update", preinst=(
            f"touch {started}\n"
            f"i=0; while [ ! -e {release} ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"))
        with open(package, "rb") as f:
            cdn = Cdn(f.read(), signature(package))
        with market_server() as market, cdn, Desktop() as desktop:
            process = desktop.start_program(binary=STANDIN_PROGRAM)
            window = desktop.wait_for_window()
            desktop.xdotool("windowactivate", "--sync", window)
            first_load = market.result(timeout=60)["loaded"]
            first_children = running_children(process.pid)
            available = wait_for(desktop, window, Window.banner_drawn, "the banner")
            self.assertEqual(step(market, "hold"), {"step": "hold", "held": True})
            recovery = os.path.join(desktop.home, ".local", "share", "com.quillmarket.desktop", "recovery")
            os.makedirs(recovery)
            record = os.path.join(recovery, "quillmarket.broadcast.0x1237.test")
            with open(record, "w") as f:
                f.write("{}")

            # Downloaded and verified, but a wallet request is open: it waits and installs nothing.
            click_install(desktop, window, available)
            waiting = wait_for(desktop, window, lambda image: image.text_lines() == 2 and image.install_button()[2] is False,
                               "the wait for the wallet")
            save(desktop, "waiting")
            self.assertIs(waiting.install_button()[2], False)
            self.assertFalse(os.path.exists(started))

            # The request ends: the install starts with the restart flag set.
            released = step(market, "release")["released"]
            self.assertEqual(released, {"error": CANCELLED})
            # A transaction recovery record keeps it waiting too, until it is gone. The installer
            # looks at the records only while the wallet is idle, so a second look means that the
            # first one kept it waiting.
            with DirectoryOpenings(recovery) as openings:
                desktop.wait_until(lambda: openings.count() >= 2, "the installer looking at the records twice")
            self.assertFalse(os.path.exists(started))
            os.remove(record)
            deadline = time.time() + 30
            while not os.path.exists(started) and time.time() < deadline:
                time.sleep(0.1)
            self.assertTrue(os.path.exists(started))
            save(desktop, "installing")
            self.assertEqual(step(market, "probe")["chainId"], RESTARTING)
            desktop.xdotool("key", "--clearmodifiers", "alt+F4")
            # Closing is refused while restarting. A program that took a close handled after this
            # wait would still exit during the installation, which the checks below see.
            time.sleep(2)
            self.assertIsNone(process.poll())
            self.assertIn(window, desktop.xdotool("search", "--name", "^quillmarket$").splitlines())

            # Installed into the test root; the same process comes back with a new window and page.
            with open(release, "w"):
                pass
            reloaded = market.result(timeout=60)["loaded"]
            self.assertNotEqual(reloaded, first_load)
            # The same process with a new program image: new web processes, a window of its own.
            self.assertIsNone(process.poll())
            self.assertTrue(first_children)
            self.assertFalse(first_children & running_children(process.pid))
            new_window = desktop.wait_for_window()
            self.assertEqual(desktop.xdotool("getwindowpid", new_window), str(process.pid))
            wait_for(desktop, new_window, lambda image: image.near(10, 10, MARKET), "the market page again")
            save(desktop, "restarted")
            status = subprocess.run(["dpkg", f"--root={dpkg_root()}", "-s", "quillmarket"],
                                    capture_output=True, text=True, check=True).stdout
            self.assertIn("Status: install ok installed", status)
            self.assertIn(f"Version: {VERSION}", status)
            with open(os.path.join(dpkg_root(), "usr", "share", "quillmarket", "release")) as f:
                self.assertEqual(f.read(), f"update {VERSION}\n")


if __name__ == "__main__":
    unittest.main()
