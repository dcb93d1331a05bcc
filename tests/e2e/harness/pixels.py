"""A window's content as pixels, read from the X server."""
import os
import re
import subprocess

from .stack_files import build_dir


class WindowImage:
    def __init__(self, desktop, window):
        data = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=desktop.env(),
                              capture_output=True, check=True, timeout=30).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+\d+\s", data)
        self.width, self.height = int(header[1]), int(header[2])
        self.rgb = data[header.end():]
        self.ppm = data

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])

    def near(self, x, y, colour, slack=6):
        return near(self.pixel(x, y), colour, slack)


def near(rgb, colour, slack=6):
    return all(abs(a - b) <= slack for a, b in zip(rgb, colour))



def wait_for_image(desktop, window, test, what, timeout=60, image=WindowImage):
    """The first image of the window that passes `test`. A page paints a while after it reports,
    longer on a loaded machine, so a test reads pixels only from an image that shows what it
    needs."""
    shots = []

    def passes():
        shots[:] = [image(desktop, window)]
        return test(shots[0])

    try:
        desktop.wait_until(passes, f"the window showing {what}", timeout)
    except AssertionError:
        # The last image seen, for the failure's reader.
        if shots:
            with open(os.path.join(build_dir(), f"e2e-not-shown-{os.getpid()}.ppm"), "wb") as seen:
                seen.write(shots[0].ppm)
        raise
    return shots[0]
