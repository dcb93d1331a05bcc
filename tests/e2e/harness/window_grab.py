"""A window's pixels read straight from the X server by the test's own process (XGetImage), a few
milliseconds a frame: fast enough to watch what each moment of a change shows, where starting
`import` for every image takes far longer than a frame."""
import ctypes
import time

Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class _XImage(ctypes.Structure):
    # The leading members of Xlib's XImage, as far as they are read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Frame:
    """One capture: `at` (time.monotonic() when it was read), width, height and packed RGB, with
    the reads of harness.pixels.WindowImage."""

    def __init__(self, at, width, height, rgb):
        self.at, self.width, self.height, self.rgb = at, width, height, rgb

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])


class WindowGrabber:
    """A display connection of the test's own that reads a window, or a rectangle of it."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError(f"cannot open display {display}")

    def grab(self, window, x, y, width, height):
        """The rectangle of the window as a Frame."""
        image = self.x11.XGetImage(self.display, int(window), x, y, width, height, ALL_PLANES, Z_PIXMAP)
        at = time.monotonic()
        if not image:
            raise AssertionError(f"could not read window {window}")
        try:
            ximage = image.contents
            if ximage.bits_per_pixel != 32:
                raise AssertionError(f"a {ximage.bits_per_pixel}-bit window image; 32 expected")
            raw = ctypes.string_at(ximage.data, ximage.bytes_per_line * ximage.height)
        finally:
            self.x11.XFree(ctypes.cast(image.contents.data, ctypes.c_void_p))
            self.x11.XFree(image)
        rows = [raw[row * ximage.bytes_per_line:row * ximage.bytes_per_line + width * 4] for row in range(height)]
        bgrx = b"".join(rows)
        rgb = bytearray(width * height * 3)
        # Little-endian 32-bit pixels are blue, green, red and a pad byte.
        rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
        return Frame(at, width, height, bytes(rgb))

    def close(self):
        self.x11.XCloseDisplay(self.display)
