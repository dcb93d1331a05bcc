"""What the program shows, read as a screen reader reads it: the test's own accessibility bus on
its session bus, and the elements of the program's tree (accessible_text.py)."""
import json
import os
import subprocess

from .desktop import Desktop
from .session_bus import name_owned

CONTROL_ROLES = ("page tab", "push button", "button")

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
ACCESSIBLE_TEXT = os.path.join(os.path.dirname(__file__), "accessible_text.py")
# The AT-SPI bindings come with the system's python.
SYSTEM_PYTHON = "/usr/bin/python3"


def start_accessibility_bus(desktop: Desktop):
    """Starts the accessibility bus with its socket in the desktop's runtime directory (left to
    D-Bus activation, every test on the machine would share one socket path under root's cache),
    and lets the program start its side of it."""
    runtime = desktop.extra_env.setdefault("XDG_RUNTIME_DIR", os.path.join(desktop.home, "runtime"))
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    desktop.processes.append(subprocess.Popen([LAUNCHER, "--launch-immediately", "--a11y=1"], env=desktop.env(),
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def answering():
        # Asked before the launcher owns its name, the bus would start one of its own, whose socket
        # lies under root's cache, shared by every test on the machine.
        return name_owned(desktop, "org.a11y.Bus") and subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
             "org.a11y.Bus.GetAddress"], env=desktop.env(), capture_output=True, timeout=60).returncode == 0
    desktop.wait_until(answering, "the accessibility bus answering")

    # The registry is started on the bus's first use; under load that outlasts one client's wait.
    def registry_answering():
        return subprocess.run([SYSTEM_PYTHON, ACCESSIBLE_TEXT, ""], env=desktop.env(), capture_output=True,
                              timeout=120).returncode == 0
    desktop.wait_until(registry_answering, "the accessibility registry answering")
    desktop.extra_env["NO_AT_BRIDGE"] = "0"


def screen_elements(desktop: Desktop, application="quillmarket"):
    """[text, role, x, y, width, height] per element of the application's tree, in tree order."""
    done = subprocess.run([SYSTEM_PYTHON, ACCESSIBLE_TEXT, application], env=desktop.env(), capture_output=True,
                          text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"reading the accessibility tree failed ({done.returncode}): {done.stderr}")
    return json.loads(done.stdout)


def screen_lines(desktop: Desktop):
    """Every line of text the program shows, in tree order; an element inside a text (a button in
    a line) reads as the object replacement character, which is dropped."""
    return [line.replace("\ufffc", "").strip() for text, *_ in screen_elements(desktop) for line in text.split("\n")]


def review_rows(desktop: Desktop, title):
    """The lines after a review's subtitle ("Requested by …"), once the review titled `title`
    shows; the wallet's style sets titles and the subtitle in capitals, and a screen reader reads
    them so."""
    lines = []

    def shown():
        lines[:] = [line for line in screen_lines(desktop) if line]
        return title.upper() in lines and any(line.startswith("REQUESTED BY ") for line in lines)
    try:
        desktop.wait_until(shown, f"a screen reader to read {title}")
    except AssertionError:
        raise AssertionError(f"the program did not show {title}; it shows {lines}")
    after_title = lines[lines.index(title.upper()):]
    subtitle = next(n for n, line in enumerate(after_title) if line.startswith("REQUESTED BY "))
    return after_title[subtitle + 1:]


def click_control(desktop: Desktop, text):
    """A real click in the middle of the control (a tab or a button) that reads `text`, in any
    case: the wallet's style sets some labels in capitals."""
    elements = screen_elements(desktop)
    for found, role, x, y, width, height in elements:
        if found.upper() == text.upper() and role in CONTROL_ROLES and width > 0:
            desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
            return
    raise AssertionError(f"no {text} to click among {elements}")
