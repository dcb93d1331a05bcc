"""The window's place and size, and whether a screen's answer buttons lie whole inside the dialog's
column and the window, read as a screen reader places them (screen coordinates) and checked in an
image of the whole display."""
import subprocess

from .accessibility import screen_elements
from .pixels import near, wait_for_image

ACCENT = (255, 84, 26)
SECONDARY_GROUND = (20, 20, 24)
DIALOG_WIDTH = 460
# The program's window is never smaller.
SMALLEST_WINDOW = (800, 600)
APPROVE_AND_REJECT = {"APPROVE": ACCENT, "REJECT": SECONDARY_GROUND}


def window_geometry(desktop, window):
    """The window's left, top, width and height on the screen."""
    done = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=desktop.env(),
                          capture_output=True, text=True, check=True, timeout=30)
    values = dict(line.split("=", 1) for line in done.stdout.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def resize_window(desktop, window, width, height):
    desktop.xdotool("windowsize", "--sync", window, str(width), str(height))
    desktop.wait_until(lambda: window_geometry(desktop, window)[2:] == (width, height),
                       f"the window resized to {width}x{height}")


def assert_buttons_whole(desktop, window, colours=APPROVE_AND_REJECT):
    """The push buttons labelled as the keys of `colours` (in capitals) lie whole inside the
    dialog's column and the window, and the screen shows each painted in its colour up to its lower
    corners."""
    left, top, width, height = window_geometry(desktop, window)
    buttons = {}
    for text, role, x, y, w, h in screen_elements(desktop):
        if role == "push button" and text.upper() in colours:
            buttons[text.upper()] = (x, y, w, h)
    if sorted(buttons) != sorted(colours):
        raise AssertionError(f"the screen reader finds the buttons {buttons}, not {sorted(colours)}")
    column = (left + (width - DIALOG_WIDTH) // 2 - 1, left + (width + DIALOG_WIDTH) // 2 + 1)
    for name, (x, y, w, h) in buttons.items():
        if not (column[0] <= x and x + w <= column[1] and w >= 100):
            raise AssertionError(f"{name} at {buttons[name]} leaves the dialog's column {column}")
        if not (top <= y and y + h <= top + height):
            raise AssertionError(f"{name} at {buttons[name]} leaves the window, {height} high at {top}")
    painted = []
    for name, colour in colours.items():
        x, y, w, h = buttons[name]
        painted += [((x + 6, y + h - 6), colour), ((x + w - 6, y + h - 6), colour), ((x + 6, y + 6), colour)]
    wait_for_image(desktop, "root",
                   lambda image: all(near(image.pixel(*point), colour, 5) for point, colour in painted),
                   f"{' and '.join(colours)} painted whole at {buttons}")
