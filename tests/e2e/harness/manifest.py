"""Runtime manifests signed with the test build's manifest key (test-stack/manifest.key.pem), and the
CDN host that serves one of them where the program fetches it."""
import json
import os
import subprocess
import tempfile
import threading
import time

from . import contracts
from .servers import HttpsServer
from .stack_files import hosts, stack_file

MANIFEST_PATH = "/quillchain/market/runtime-manifest/v1.json"
KEY_ID = "quill-market-runtime-1"
SIGNING_CONTEXT = b"quillmarket/runtime-manifest/v1\x00"
SOURCE_COMMIT = "0123456789abcdef0123456789abcdef01234567"
DAY = 86400


def payload(revision, runtimes, issued_at, expires_at):
    return json.dumps({
        "schema": "quillmarket.runtime-manifest.v1", "revision": revision, "issuedAt": issued_at,
        "expiresAt": expires_at, "chainId": 4663, "sourceCommit": SOURCE_COMMIT, "runtimes": runtimes,
    }, separators=(",", ":"))


def sign(message):
    """The Ed25519 signature (base64) of the bytes, with the test build's manifest key."""
    with tempfile.TemporaryDirectory() as scratch:
        message_file, signature_file = os.path.join(scratch, "message"), os.path.join(scratch, "signature")
        with open(message_file, "wb") as f:
            f.write(message)
        subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", stack_file("manifest.key.pem"),
                        "-in", message_file, "-out", signature_file], check=True, timeout=60)
        done = subprocess.run(["base64", "-w0", signature_file], check=True, capture_output=True, timeout=60)
        return done.stdout.decode()


def envelope(revision, runtimes=None):
    """A signed envelope of the test market's runtime (or the runtimes given), valid from a minute
    ago for a day."""
    now = int(time.time())
    text = payload(revision, [contracts.runtime()] if runtimes is None else runtimes, now - 60, now + DAY)
    return json.dumps({"keyId": KEY_ID, "payload": text,
                       "signature": sign(SIGNING_CONTEXT + text.encode())}).encode()


class ManifestRoute:
    """Serves the envelope of the current revision and notes when each fetch came."""
    content_type = "application/json"
    status = 200
    headers = {}

    def __init__(self):
        self.lock = threading.Lock()
        self.envelopes = {}
        self.revision = None
        self.fetches = []

    def add(self, revision, runtimes=None):
        self.envelopes[revision] = envelope(revision, runtimes)

    # Not serve(): the server hands a route with a serve method the request to answer itself.
    def switch_to(self, revision):
        with self.lock:
            self.revision = revision

    @property
    def body(self):
        with self.lock:
            self.fetches.append(time.monotonic())
            return self.envelopes[self.revision]


class ManifestHost(HttpsServer):
    """The CDN host, serving revision 1 of the test market's manifest; revision 2, with the same
    contracts, is signed too, for a test to switch to with serve(2)."""

    def __init__(self):
        self.manifest = ManifestRoute()
        self.manifest.add(1)
        self.manifest.add(2)
        self.manifest.switch_to(1)
        super().__init__(hosts()["CDN_HOST"], {MANIFEST_PATH: self.manifest})

    def serve(self, revision):
        self.manifest.switch_to(revision)

    def fetches(self):
        return list(self.manifest.fetches)


class HeldManifestFetch:
    """Holds the program's fetches of the manifest on the CDN host until release(), then serves
    them as before; held() waits until one is held and gives the monotonic time it came. The
    program gives up on a fetch after 5 s."""

    content_type = "application/json"

    def __init__(self, host):
        self.host = host
        self.route = host.routes[MANIFEST_PATH]
        self.holding = threading.Event()
        self.released = threading.Event()
        self.held_at = None

    def __enter__(self):
        self.host.routes[MANIFEST_PATH] = self
        return self

    def __exit__(self, *exc):
        self.release()
        self.host.routes[MANIFEST_PATH] = self.route

    def serve(self, handler):
        if not self.holding.is_set():
            self.held_at = time.monotonic()
            self.holding.set()
        self.released.wait(timeout=60)
        handler._send(self.route.status, self.route.body, self.route.content_type)

    def held(self, timeout=120):
        if not self.holding.wait(timeout=timeout):
            raise AssertionError(f"the program did not fetch the manifest within {timeout} s")
        return self.held_at

    def release(self):
        self.released.set()
