"""Counts how often a directory is opened (inotify): a test sees a program look into it."""
import ctypes
import os
import struct

IN_OPEN = 0x20
EVENT_HEADER = struct.Struct("iIII")  # wd, mask, cookie, length of the name that follows
_libc = ctypes.CDLL(None, use_errno=True)


class DirectoryOpenings:
    def __init__(self, path):
        self.fd = _libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or _libc.inotify_add_watch(self.fd, os.fsencode(path), IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), f"cannot watch {path}")
        self.openings = 0

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        os.close(self.fd)

    def count(self):
        """How many times the directory itself has been opened since the watch began."""
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return self.openings
        offset = 0
        while offset < len(data):
            _, mask, _, length = EVENT_HEADER.unpack_from(data, offset)
            # An event without a name is about the directory itself, not a file in it.
            if mask & IN_OPEN and length == 0:
                self.openings += 1
            offset += EVENT_HEADER.size + length
        return self.openings
