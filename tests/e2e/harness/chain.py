"""The test stack's chain: anvil (chain 4663) on a loopback port behind an HTTPS front on the
chain RPC test host, which passes every request through unchanged and keeps what it saw."""
import http.client
import json
import os
import re
import ssl
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from .stack_files import hosts, stack_file

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
ANVIL = os.path.join(REPOSITORY, "web", "node_modules", "@foundry-rs", "anvil-linux-amd64", "bin", "anvil")
CHAIN_ID = 4663


class Chain:
    """anvil with the wallet's chain id, reached at https://<chain host>/ like the program does."""

    def __init__(self, host=None):
        self.host = host or hosts()["CHAIN_HOST"]
        self.bodies = []
        # Called with each request body before it is passed on; a test may block in it to hold
        # a request.
        self.gate = None

    def __enter__(self):
        self.anvil = subprocess.Popen(
            [ANVIL, "--host", "127.0.0.1", "--port", "0", "--chain-id", str(CHAIN_ID)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.port = self._wait_for_port()
        threading.Thread(target=self.anvil.stdout.read, daemon=True).start()
        self.front = _front(self)
        threading.Thread(target=self.front.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.front.shutdown()
        self.front.server_close()
        self.anvil.terminate()
        self.anvil.wait(timeout=30)

    def _wait_for_port(self):
        # anvil prints its address once it listens; a loaded machine may take a while.
        deadline = time.time() + 120
        while time.time() < deadline:
            line = self.anvil.stdout.readline()
            if not line:
                break
            found = re.search(r"Listening on 127\.0\.0\.1:(\d+)", line)
            if found:
                return int(found[1])
        raise RuntimeError("anvil did not start")

    def rpc(self, method, params=()):
        """Asks anvil directly, bypassing the front."""
        return self.rpc_reply(method, params)["result"]

    def rpc_reply(self, method, params=()):
        """anvil's whole reply, with its error if it has one."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": method, "params": list(params)})
        connection.request("POST", "/", body, {"Content-Type": "application/json"})
        reply = json.loads(connection.getresponse().read())
        connection.close()
        return reply


def _front(chain):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _pass_through(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            chain.bodies.append((self.command, self.path, body))
            if chain.gate is not None:
                chain.gate(body)
            upstream = http.client.HTTPConnection("127.0.0.1", chain.port, timeout=60)
            headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
            upstream.request(self.command, self.path, body, headers)
            reply = upstream.getresponse()
            data = reply.read()
            self.send_response(reply.status)
            for key, value in reply.getheaders():
                if key.lower() not in ("content-length", "connection", "transfer-encoding"):
                    self.send_header(key, value)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            upstream.close()

        do_POST = _pass_through
        do_OPTIONS = _pass_through
        do_GET = _pass_through

    server = ThreadingHTTPServer((chain.host, 443), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(stack_file("tls.crt"), stack_file("tls.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server
