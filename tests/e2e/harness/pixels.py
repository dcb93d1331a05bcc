"""A window's content as pixels, read from the X server."""
import re
import subprocess


class WindowImage:
    def __init__(self, desktop, window):
        data = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=desktop.env(),
                              capture_output=True, check=True, timeout=30).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+\d+\s", data)
        self.width, self.height = int(header[1]), int(header[2])
        self.rgb = data[header.end():]

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])

    def near(self, x, y, colour, slack=6):
        return all(abs(a - b) <= slack for a, b in zip(self.pixel(x, y), colour))
