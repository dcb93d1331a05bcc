"""A private X display with a window manager, and the program running on it."""
import fcntl
import os
import re
import shutil
import subprocess
import tempfile
import time

from .processes import end_process
from .stack_files import PROGRAM, program


def reserve_display_number():
    """A display number that no other test on this machine holds, with the lock that holds it.
    Each test has its own network namespace, where every display number looks free, but Xvfb's
    lock file, file socket and compiled keymap are named after the number in the one shared
    file system: two servers on one number break each other's new connections."""
    for number in range(100, 1000):
        if os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        lock = open(f"/tmp/quill-e2e-display-{number}.lock", "w")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            lock.close()
            continue
        if not os.path.exists(f"/tmp/.X{number}-lock"):
            return number, lock
        lock.close()
    raise RuntimeError("no free X display number")


class Desktop:
    """Xvfb with openbox; every process it starts is stopped on exit."""

    def __init__(self, width=1920, height=1200):
        self.size = f"{width}x{height}x24"
        self.processes = []
        self.logs = []
        self.display_lock = None
        self.home = tempfile.mkdtemp(prefix="quill-home-")
        # Set by services a test starts for the program (the keyring's runtime directory).
        self.extra_env = {}

    def __enter__(self):
        try:
            self._start_display()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start_display(self):
        number, self.display_lock = reserve_display_number()
        # Xvfb writes the number once it listens.
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", self.size,
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            if numbers.readline().strip() != str(number):
                raise RuntimeError(f"Xvfb did not start on display :{number}")
        self.display = f":{number}"
        self._wait_for_display()
        # Openbox runs its start-up command once it manages the screen and has bound its keys. A
        # window mapped before that is adopted later, and a window-manager request sent before
        # it is lost: minimising, activating and alt+F4 would then do nothing.
        ready = os.path.join(self.home, "window-manager-ready")
        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable", "--startup", f"touch {ready}"], env=self.env(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.wait_until(lambda: os.path.exists(ready), "openbox ready")

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            end_process(process, grace=5)
        for log in self.logs:
            log.close()
        if self.display_lock is not None:
            self.display_lock.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def env(self, **extra):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display,
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
        })
        env.update(self.extra_env)
        env.update(extra)
        return env

    def wait_until(self, condition, what, timeout=60):
        """Polls until condition() holds; fails the test after the time-out."""
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"not {what} within {timeout} s")
            time.sleep(0.1)

    def _wait_for_display(self):
        # Xvfb has written its number once it listens; a loaded machine may still be slow to answer.
        self.wait_until(lambda: subprocess.run(
            ["xdpyinfo", "-display", self.display], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode == 0, "Xvfb answering")

    def start_program(self, *args, binary=PROGRAM, **extra_env):
        """Starts the program (or the stand-in program, binary=STANDIN_PROGRAM); its standard error
        is kept in a file (process.stderr_text())."""
        error_log = tempfile.TemporaryFile()
        process = subprocess.Popen([program(binary), *args], env=self.env(**extra_env),
                                   stdout=subprocess.DEVNULL, stderr=error_log)

        def stderr_text():
            error_log.seek(0)
            return error_log.read().decode(errors="replace")

        process.stderr_text = stderr_text
        self.logs.append(error_log)
        self.processes.append(process)
        return process

    def data_path(self, *parts):
        """A path in the program's data directory."""
        return os.path.join(self.home, ".local", "share", "com.quillmarket.desktop", *parts)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True,
                              timeout=30).stdout.strip()

    def window_state(self, window):
        """The window's state as the window manager keeps it: "Normal", "Iconic", or None while
        it manages no such window."""
        found = re.search(r"window state: (\w+)", subprocess.run(
            ["xprop", "-id", window, "WM_STATE"], env=self.env(), capture_output=True, text=True,
            timeout=30).stdout)
        return found.group(1) if found else None

    def wait_for_window(self, title="quillmarket", timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$")
            if found:
                return found.splitlines()[0]
            time.sleep(0.2)
        raise AssertionError(f"no window titled {title} within {timeout} s")

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True,
                       env=self.env(), timeout=30)
        return path
