"""A window's pixels read straight from the X server by the test's own process, through shared
memory (MIT-SHM): a few milliseconds a frame, fast enough to watch what each moment of a change
shows, where XGetImage's copy through the socket, or starting `import`, takes far longer."""
import ctypes
import time

Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF
IPC_PRIVATE = 0
IPC_CREAT = 0o1000
IPC_RMID = 0


class _XImage(ctypes.Structure):
    # The leading members of Xlib's XImage, as far as they are read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class _WindowAttributes(ctypes.Structure):
    # The leading members of XWindowAttributes, and room for the rest.
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("rest", ctypes.c_byte * 256)]


class _ShmSegment(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", ctypes.c_void_p),
                ("read_only", ctypes.c_int)]


class Frame:
    """One capture, every `step`th pixel each way: `asked` and `at` (time.monotonic() when it was
    asked for and when it was read: the X server took it between the two) and the pixel at a point
    of that grid, as harness.pixels.WindowImage gives it."""

    def __init__(self, asked, at, width, height, step, rgb):
        self.asked, self.at, self.width, self.height, self.step, self.rgb = asked, at, width, height, step, rgb
        self.columns = -(-width // step)

    def pixel(self, x, y):
        offset = ((y // self.step) * self.columns + x // self.step) * 3
        return tuple(self.rgb[offset:offset + 3])

    def points(self):
        """Every point of the grid."""
        return ((x, y) for y in range(0, self.height, self.step) for x in range(0, self.width, self.step))


class WindowGrabber:
    """A display connection of the test's own with one shared-memory image of a window's size."""

    def __init__(self, display, window):
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        xext = self.xext = ctypes.CDLL("libXext.so.6")
        libc = self.libc = ctypes.CDLL("libc.so.6", use_errno=True)
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_WindowAttributes)]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xext.XShmCreateImage.restype = ctypes.POINTER(_XImage)
        xext.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                         ctypes.c_void_p, ctypes.POINTER(_ShmSegment), ctypes.c_uint, ctypes.c_uint]
        xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(_ShmSegment)]
        xext.XShmDetach.argtypes = [ctypes.c_void_p, ctypes.POINTER(_ShmSegment)]
        xext.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XImage), ctypes.c_int,
                                      ctypes.c_int, ctypes.c_ulong]
        libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
        libc.shmat.restype = ctypes.c_void_p
        libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        libc.shmdt.argtypes = [ctypes.c_void_p]
        libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]

        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError(f"cannot open display {display}")
        self.window = int(window)
        attributes = _WindowAttributes()
        if not x11.XGetWindowAttributes(self.display, self.window, ctypes.byref(attributes)):
            raise AssertionError(f"cannot read window {window}")
        self.width, self.height = attributes.width, attributes.height
        self.segment = _ShmSegment()
        self.image = xext.XShmCreateImage(self.display, attributes.visual, attributes.depth, Z_PIXMAP, None,
                                          ctypes.byref(self.segment), self.width, self.height)
        if not self.image or self.image.contents.bits_per_pixel != 32:
            raise AssertionError("no 32-bit shared-memory image for the window")
        size = self.image.contents.bytes_per_line * self.height
        self.segment.shmid = libc.shmget(IPC_PRIVATE, size, IPC_CREAT | 0o600)
        if self.segment.shmid < 0:
            raise AssertionError(f"shmget failed: {ctypes.get_errno()}")
        self.segment.shmaddr = libc.shmat(self.segment.shmid, None, 0)
        self.image.contents.data = self.segment.shmaddr
        self.memory = memoryview((ctypes.c_char * size).from_address(self.segment.shmaddr)).cast("B")
        xext.XShmAttach(self.display, ctypes.byref(self.segment))
        x11.XSync(self.display, 0)
        # Freed by the system once both ends have let it go.
        libc.shmctl(self.segment.shmid, IPC_RMID, None)

    def grab(self, step=4):
        """The window as it is now, every `step`th pixel each way (a whole frame is too much to
        keep at this rate)."""
        asked = time.monotonic()
        if not self.xext.XShmGetImage(self.display, self.window, self.image, 0, 0, ALL_PLANES):
            raise AssertionError(f"could not read window {self.window}")
        at = time.monotonic()
        stride = self.image.contents.bytes_per_line
        columns = -(-self.width // step)
        row_bytes = columns * 3
        rgb = bytearray(row_bytes * -(-self.height // step))
        for index, y in enumerate(range(0, self.height, step)):
            row = self.memory[y * stride:y * stride + self.width * 4]
            # Little-endian 32-bit pixels are blue, green, red and a pad byte.
            base = index * row_bytes
            rgb[base:base + row_bytes:3] = row[2::4 * step]
            rgb[base + 1:base + row_bytes:3] = row[1::4 * step]
            rgb[base + 2:base + row_bytes:3] = row[0::4 * step]
        return Frame(asked, at, self.width, self.height, step, bytes(rgb))

    def close(self):
        self.memory.release()
        self.xext.XShmDetach(self.display, ctypes.byref(self.segment))
        self.x11.XSync(self.display, 0)
        self.libc.shmdt(ctypes.c_void_p(self.segment.shmaddr))
        self.image.contents.data = None
        self.x11.XFree(self.image)
        self.x11.XCloseDisplay(self.display)
