#!/usr/bin/env python3
"""Runs one atomic write under strace and checks its system calls in the target's directory:
the temporary file created new, written, flushed, renamed over the target, then the directory
flushed, in that order.

    check_atomic_write_syscalls.py PATH_OF_atomic_write_probe
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

TRACED = ("open,openat,creat,write,pwrite64,writev,fsync,fdatasync,close,"
          "rename,renameat,renameat2")
TEXT = '{"chainId":4663,"hash":"0x01"}'
# pid, then the call, its arguments and its result.
LINE = re.compile(r"^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+)")
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def calls(log_text):
    """Each finished call as (name, arguments, result); unfinished calls are joined first."""
    pending = {}
    joined = []
    for line in log_text.splitlines():
        pid = line.split(None, 1)[0]
        if line.endswith("<unfinished ...>"):
            pending[pid] = line[: -len("<unfinished ...>")]
            continue
        resumed = re.match(r"^(\d+)\s+<\.\.\. \w+ resumed>(.*)$", line)
        if resumed:
            line = pending.pop(pid, "") + resumed.group(2)
        joined.append(line)
    found = []
    for line in joined:
        match = LINE.match(line)
        if match:
            found.append((match.group(1), match.group(2), int(match.group(3))))
    return found


def events(steps):
    """The calls as (what, path, arguments), descriptors resolved to the paths they were opened
    with: "open", "write", "flush", "close" and "rename" (its path the source, then the target)."""
    paths = {}
    found = []
    for name, args, result in steps:
        strings = STRING.findall(args)
        if name in ("open", "openat", "creat"):
            if result >= 0 and strings:
                paths[result] = strings[0]
                found.append(("open", strings[0], args))
        elif name.startswith("rename"):
            if result == 0 and len(strings) == 2:
                found.append(("rename", tuple(strings), args))
        else:
            fd = int(args.split(",", 1)[0])
            if fd not in paths:
                continue
            what = {"fsync": "flush", "fdatasync": "flush", "close": "close"}.get(name, "write")
            if result >= 0:
                found.append((what, paths[fd], args))
            if name == "close":
                del paths[fd]
    return found


def check(found, directory, target):
    """The temporary file created new, written, flushed, renamed over the target, then the
    directory flushed, in that order."""
    listing = "\n".join(f"{what} {path} {args}" for what, path, args in found)

    def fail(message):
        raise AssertionError(f"{message}\ncalls in order:\n{listing}")

    def index_of(description, test, start=0):
        for index in range(start, len(found)):
            if test(*found[index]):
                return index
        fail(f"missing, or out of order: {description}")

    created = index_of("creation of a temporary file in the directory",
                       lambda what, path, args: what == "open"
                       and os.path.dirname(path) == directory
                       and re.fullmatch(r"\.tmp[A-Za-z0-9]{6}", os.path.basename(path)))
    temporary, args = found[created][1], found[created][2]
    if "O_CREAT" not in args or "O_EXCL" not in args:
        fail(f"the temporary file is not created new: {args}")
    if not args.rstrip().endswith(", 0600"):
        fail(f"the temporary file is not created with mode 0600: {args}")
    writes = [index for index, (what, path, _) in enumerate(found)
              if what == "write" and path == temporary]
    if not writes:
        fail("the temporary file is never written")
    flushed = index_of("flush of the temporary file after its last write",
                       lambda what, path, _: what == "flush" and path == temporary, writes[-1])
    renamed = index_of("rename of the temporary file over the target",
                       lambda what, path, _: what == "rename" and path == (temporary, target),
                       flushed)
    index_of("flush of the directory after the rename",
             lambda what, path, _: what == "flush" and path == directory, renamed)


def main(probe):
    directory = tempfile.mkdtemp(prefix="atomic-write-")
    try:
        target = os.path.join(directory, "record.json")
        log = os.path.join(directory, "strace.log")
        done = subprocess.run(["strace", "-f", "-qq", "-s", "4096", "-e", f"trace={TRACED}",
                               "-o", log, probe, target, TEXT], capture_output=True, text=True,
                              timeout=120)
        if done.returncode != 0:
            raise AssertionError(f"the write failed ({done.returncode}): {done.stderr}")
        with open(target) as written:
            if written.read() != TEXT:
                raise AssertionError("the target does not hold the written text")
        with open(log) as trace:
            steps = calls(trace.read())
        check(events(steps), directory, target)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    print("atomic write: create new, write, fsync, rename, fsync of the directory")


if __name__ == "__main__":
    main(sys.argv[1])
