"""What the window shows moment by moment while the popover comes up: captures every 20 ms from
the test's own process, and pixel signatures that tell one dialog from another."""
import time

from .pixels import near
from .wallet import ACCENT, BUTTON_SAMPLES, MARKET_GREEN
from .window_grab import WindowGrabber

CAPTURE_INTERVAL = 0.02
# Sampled every 4th pixel each way, as harness.wallet's accent_points.
STEP = 4


def _brightness(rgb):
    return sum(rgb) / 3


def signature(shown, other, step=STEP):
    """The points where `shown` has text of its own (light ink, not a button's accent) that `other`
    does not show there. A window showing those points is showing `shown`'s words."""
    points = []
    for y in range(0, shown.height, step):
        for x in range(0, shown.width, step):
            here, there = shown.pixel(x, y), other.pixel(x, y)
            inked = _brightness(here) > 120 and not near(here, ACCENT, 60)
            if inked and not near(here, there, 24):
                points.append((x, y, here))
    return points


def accent_signature(image, step=STEP):
    """The points of the image's enabled approving button (its accent colour)."""
    return [(x, y, image.pixel(x, y)) for y in range(0, image.height, step) for x in range(0, image.width, step)
            if near(image.pixel(x, y), ACCENT, 12)]


def share_shown(frame, points):
    """The share of the signature's points that the frame shows as the signature's image did."""
    if not points:
        return 0.0
    return sum(1 for x, y, rgb in points if near(frame.pixel(x, y), rgb, 24)) / len(points)


def covers_middle(frame):
    """Whether the popover covers the market page's middle in the frame."""
    return not near(frame.pixel(frame.width // 2 // STEP * STEP, frame.height // 2 // STEP * STEP), MARKET_GREEN)


def accent_count(frame):
    """How many of the frame's points show the accent of an enabled primary button."""
    return sum(1 for x, y in frame.points() if near(frame.pixel(x, y), ACCENT, 12))


def approvable(frame):
    return accent_count(frame) >= BUTTON_SAMPLES


class FrameWatch:
    """Captures a window (harness.window_grab) into `frames`."""

    def __init__(self, desktop, window):
        self.grabber = WindowGrabber(desktop.display, window)
        self.width, self.height = self.grabber.width, self.grabber.height
        self.frames = []

    def capture(self):
        frame = self.grabber.grab(STEP)
        self.frames.append(frame)
        return frame

    def watch_show(self, seconds=1.5, fault_bound=120):
        """Captures every 20 ms until `seconds` after the popover first covers the market page's
        middle (waiting for that at most `fault_bound` s); gives the time it came up."""
        deadline = time.monotonic() + fault_bound
        middle = (self.width // 2 // STEP * STEP, self.height // 2 // STEP * STEP)
        up = None
        while True:
            started = time.monotonic()
            frame = self.capture()
            if up is None and not near(frame.pixel(*middle), MARKET_GREEN):
                up = frame.at
            if up is not None and frame.at >= up + seconds:
                return up
            if up is None and started > deadline:
                raise AssertionError(f"the popover did not come up within {fault_bound} s")
            time.sleep(max(0.0, CAPTURE_INTERVAL - (time.monotonic() - started)))

    def wait_for(self, test, what, fault_bound=120, keep=False):
        """Captures every 20 ms, keeping them in `frames` only if `keep`, until a frame passes `test`
        (for at most `fault_bound` s, a bound on a fault); gives when what it shows came on the
        screen, as two times: after the first (the last capture that did not show it was asked
        for then) and by the second (that frame read)."""
        deadline = time.monotonic() + fault_bound
        after = time.monotonic()
        while True:
            started = time.monotonic()
            frame = self.capture() if keep else self.grabber.grab(STEP)
            if test(frame):
                return after, frame.at
            after = frame.asked
            if started > deadline:
                raise AssertionError(f"not {what} within {fault_bound} s; the last frame had the popover "
                                     f"{'up' if covers_middle(frame) else 'down'} and {accent_count(frame)} "
                                     f"accent points")
            time.sleep(max(0.0, CAPTURE_INTERVAL - (time.monotonic() - started)))

    def close(self):
        self.grabber.close()
