"""The update flow end to end: a signed feed on the CDN host, the banner docked under the market
view, the download, the wait for the wallet, the install into the test dpkg root and the restart."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.directory_openings import DirectoryOpenings
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.pixels import WindowImage, wait_for_image
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import STANDIN_PROGRAM, build_dir, hosts, stack_file

VERSION = "0.1.3"
FEED_PATH = "/quillchain/desktop/stable/latest.json"
PACKAGE_PATH = f"/quillchain/desktop/{VERSION}/quillmarket_{VERSION}_all.deb"
BANNER_HEIGHT = 76

MARKET = (34, 170, 102)
BANNER = (14, 14, 17)
BORDER = (42, 42, 49)
ACCENT = (255, 84, 26)
ACCENT_DISABLED = (146, 52, 22)  # the accent at opacity 0.55 over the banner
TRACK = (28, 28, 33)
RESTARTING = {"error": {"code": -32602, "message": "quillmarket is restarting to finish an update."}}


def dpkg_root():
    return stack_file("dpkg-root")


def build_package(work, name, preinst=None, version=VERSION):
    """A tiny Debian package, of the feed's version unless told; `preinst` is its pre-installation
    script."""
    tree = os.path.join(work, name)
    os.makedirs(os.path.join(tree, "DEBIAN"))
    os.makedirs(os.path.join(tree, "usr", "share", "quillmarket"))
    with open(os.path.join(tree, "usr", "share", "quillmarket", "release"), "w") as f:
        f.write(f"{name} {version}\n")
    with open(os.path.join(tree, "DEBIAN", "control"), "w") as f:
        f.write(f"Package: quillmarket\nVersion: {version}\nArchitecture: all\n"
                "Maintainer: quillmarket tests <tests@example.invalid>\nDescription: update test package\n")
    if preinst:
        script = os.path.join(tree, "DEBIAN", "preinst")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n" + preinst)
        os.chmod(script, 0o755)
    package = tree + ".deb"
    subprocess.run(["dpkg-deb", "--root-owner-group", "-b", tree, package], check=True,
                   stdout=subprocess.DEVNULL)
    return package


def signature(package):
    """The feed's form of the package's signature: base64 of the whole .minisig file."""
    subprocess.run(["minisign", "-S", "-s", stack_file("update.key"), "-m", package], check=True,
                   stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    with open(package + ".minisig", "rb") as f:
        return base64.b64encode(f.read()).decode()


class Cdn(HttpsServer):
    """The feed and the package; the package can be held after its first half until released."""

    def __init__(self, package_bytes, package_signature):
        cdn = hosts()["CDN_HOST"]
        feed = {"version": VERSION, "notes": "test", "pub_date": "2024-01-01T00:00:00Z",
                "platforms": {"linux-x86_64-deb": {"url": f"https://{cdn}{PACKAGE_PATH}",
                                                   "signature": package_signature}}}
        super().__init__(cdn, {FEED_PATH: Route(json.dumps(feed), "application/json")})
        self.package = package_bytes
        self.hold = None
        base = self.httpd.RequestHandlerClass
        server = self

        class Handler(base):
            def do_GET(self):
                if self.path != PACKAGE_PATH:
                    return super().do_GET()
                half = len(server.package) // 2
                self.send_response(200)
                self.send_header("Content-Type", "application/vnd.debian.binary-package")
                self.send_header("Content-Length", str(len(server.package)))
                self.end_headers()
                self.wfile.write(server.package[:half])
                self.wfile.flush()
                if server.hold is not None:
                    server.hold.wait(60)
                self.wfile.write(server.package[half:])

        self.httpd.RequestHandlerClass = Handler


class HeldInstall:
    """A signed update on the CDN host whose installation the test build's install script holds
    (`env` for the program): `wait_held` until it has started, `release` to let it end."""

    def __init__(self, test):
        work = tempfile.mkdtemp(prefix="quill-held-install-")
        test.addCleanup(shutil.rmtree, work, ignore_errors=True)
        package = build_package(work, "update")
        self.hold = os.path.join(work, "hold")
        os.makedirs(self.hold)
        with open(package, "rb") as f:
            self.cdn = Cdn(f.read(), signature(package))
        self.env = {"QUILL_TEST_DPKG_ROOT": os.path.join(work, "root"), "QUILL_TEST_INSTALL_HOLD": self.hold}

    def held(self):
        return os.path.exists(os.path.join(self.hold, "held"))

    def wait_held(self, desktop):
        desktop.wait_until(self.held, "the install held", timeout=120)

    def release(self):
        with open(os.path.join(self.hold, "release"), "w"):
            pass


def market_server():
    server = HttpsServer(hosts()["MARKET_HOST"], {"/market": Route(fixture("updates", "market.html"))})
    server.routes["/__go"] = Route("0:none", "text/plain")
    server.steps = 0
    return server


def step(server, name):
    server.steps += 1
    server.routes["/__go"] = Route(f"{server.steps}:{name}", "text/plain")
    return server.result()


class Window(WindowImage):
    """The market window's content as pixels, and the banner's parts found in it."""

    def __init__(self, desktop, window):
        super().__init__(desktop, window)
        self.top = self.height - BANNER_HEIGHT

    def banner_drawn(self):
        """Shown and painted whole: its first paint can come before its border and button, and a
        click placed from an image without the button would miss it."""
        return (self.near(10, self.height - 40, BANNER) and self.near(10, self.top - 1, MARKET)
                and self.near(10, self.top, BORDER) and self.install_button()[2] is True
                and self.text_lines() == 1)

    def install_button(self):
        """(left, right, enabled) of the install button, the rightmost accent run above its text;
        (0, 0, None) while none is drawn."""
        y = self.top + 23
        for colour, enabled in ((ACCENT, True), (ACCENT_DISABLED, False)):
            xs = [x for x in range(self.width // 2, self.width) if self.near(x, y, colour)]
            if len(xs) > 30:
                right = xs[-1]
                left = right
                while left - 1 in xs:
                    left -= 1
                return left, right, enabled
        return 0, 0, None

    def text_lines(self):
        """How many lines of text the banner's copy shows (the title, and the detail under it)."""
        left = self.install_button()[0] or self.width // 2
        rows = [y for y in range(self.top + 3, self.height - 3)
                if any(not self.near(x, y, BANNER, 20) for x in range(80, left - 20))]
        return 0 if not rows else (2 if rows[-1] - rows[0] > 22 else 1)


def wait_for(desktop, window, test, what, timeout=60):
    return wait_for_image(desktop, window, test, what, timeout, Window)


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


def click(desktop, window, x, y):
    # The pointer leaves again so that no button is drawn in its hover colour.
    desktop.xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")
    desktop.xdotool("mousemove", "--window", window, "10", "10")


def click_install(desktop, window, image):
    left, right, _ = image.install_button()
    click(desktop, window, (left + right) // 2, image.top + 38)


def click_later(desktop, window, image):
    _, right, _ = image.install_button()
    click(desktop, window, (right + 16 + image.width - 24) // 2, image.top + 38)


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
            self.assertEqual(released, {"error": {"code": 4001, "message": "Wallet request cancelled."}})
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
