"""A private X display with a window manager, and the program running on it."""
import os
import shutil
import subprocess
import tempfile
import time

from .stack_files import PROGRAM, program


class Desktop:
    """Xvfb with openbox; every process it starts is stopped on exit."""

    def __init__(self, width=1920, height=1200):
        self.size = f"{width}x{height}x24"
        self.processes = []
        self.logs = []
        self.home = tempfile.mkdtemp(prefix="quill-home-")
        # Set by services a test starts for the program (the keyring's runtime directory).
        self.extra_env = {}

    def __enter__(self):
        # Xvfb picks a free display itself and writes its number, so parallel tests never collide.
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.display = ":" + numbers.readline().strip()
        self._wait_for_display()
        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
        for log in self.logs:
            log.close()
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

    def _wait_for_display(self):
        # Xvfb has written its number once it listens; a loaded machine may still be slow to answer.
        for _ in range(300):
            if subprocess.run(["xdpyinfo", "-display", self.display], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.1)
        raise RuntimeError("Xvfb did not start")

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

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True,
                              timeout=30).stdout.strip()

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
