"""What root installs in an update: the install helper's own copy of the package, signed with the
update key and of the feed's version, newer than the running one, whatever happens meanwhile to
the file that the program handed over. The install is held where a release build asks for the
password (the test stack's stand-in for pkexec), and goes into a dpkg root of this test's own."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.updates import (VERSION, Cdn, Window, build_package, click_install,
                                       market_server, signature, step, wait_for)


def wait_for_file(path, process, timeout):
    deadline = time.time() + timeout
    while not os.path.exists(path):
        if time.time() >= deadline:
            raise AssertionError(f"{path} did not appear within {timeout} s:\n{process.stderr_text()}")
        time.sleep(0.1)


def installed(root):
    """(version, release file) of the quillmarket package in the dpkg root, or None."""
    status = subprocess.run(["dpkg", f"--root={root}", "-s", "quillmarket"], capture_output=True,
                            text=True)
    if status.returncode != 0:
        return None
    version = next(line.split(": ", 1)[1] for line in status.stdout.splitlines()
                   if line.startswith("Version: "))
    with open(os.path.join(root, "usr", "share", "quillmarket", "release")) as f:
        return version, f.read()


class UpdatePackage(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quill-update-package-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def attempt(self, name, package, expected, while_held=None):
        """Offers `package`, signed with the update key, under the feed's version and installs
        it; `while_held(path)` runs while the install waits for the password, with the path of
        the file the program hands to the privileged step. Then the dpkg root holds `expected`
        (see installed()) and the program has restarted, or, with nothing installed, offers the
        retry and answers wallet requests again."""
        root = os.path.join(self.work, f"{name}-root")
        hold = os.path.join(self.work, f"{name}-hold")
        os.makedirs(hold)
        with open(package, "rb") as f:
            cdn = Cdn(f.read(), signature(package))
        with market_server() as market, cdn, Desktop() as desktop:
            process = desktop.start_program(QUILL_TEST_DPKG_ROOT=root, QUILL_TEST_INSTALL_HOLD=hold)
            window = desktop.wait_for_window()
            desktop.xdotool("windowactivate", "--sync", window)
            market.result(timeout=60)
            available = wait_for(desktop, window, Window.banner_drawn, "the install button", timeout=60)
            click_install(desktop, window, available)

            held = os.path.join(hold, "held")
            wait_for_file(held, process, timeout=120)
            with open(held) as f:
                given = f.read().splitlines()[0]
            if while_held:
                while_held(given)
            open(os.path.join(hold, "release"), "w").close()
            wait_for_file(os.path.join(hold, "status"), process, timeout=60)

            self.assertEqual(installed(root), expected)
            if expected:
                self.assertIn("loaded", market.result(timeout=60))
            else:
                wait_for(desktop, window, lambda image: image.install_button()[2] is True
                         and image.text_lines() == 2, "the retry", timeout=60)
                self.assertEqual(step(market, "probe")["chainId"], {"value": "0x1237"})

    def test_a_package_swapped_before_the_privileged_step_is_refused(self):
        package = build_package(self.work, "update")
        other = build_package(self.work, "other")
        self.attempt("swapped", package, None, while_held=lambda given: shutil.copyfile(other, given))

    def test_an_older_or_the_running_version_under_a_newer_feed_entry_is_refused(self):
        for version in ("0.1.1", "0.1.2"):
            with self.subTest(version=version):
                self.attempt(version, build_package(self.work, f"update-{version}", version=version), None)

    def test_the_checked_package_is_installed(self):
        self.attempt("checked", build_package(self.work, "update"), (VERSION, f"update {VERSION}\n"))


if __name__ == "__main__":
    unittest.main()
