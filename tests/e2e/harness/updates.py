"""The update flow's stack: a signed feed and package on the CDN host, the market page that
drives the flow, and the banner found in the window's pixels."""
import base64
import json
import os
import shutil
import subprocess
import tempfile

from .fixtures import fixture
from .pixels import WindowImage, wait_for_image
from .servers import HttpsServer, Route
from .stack_files import hosts, stack_file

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
