"""Where the test build keeps the test stack's keys and the program."""
import os


def build_dir():
    return os.environ["QUILL_BUILD_DIR"]


def stack_file(name):
    return os.path.join(build_dir(), "test-stack", name)


def hosts():
    values = {}
    with open(stack_file("hosts.env")) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            values[key] = value
    return values


# The program with the real wallet page, and the test build's second program, whose wallet page is
# the stand-in that the broker tests steer through their requests.
PROGRAM = "quillmarket"
STANDIN_PROGRAM = "quillmarket-standin"


def program(name=PROGRAM):
    return os.path.join(build_dir(), "src", "main", name)
