#!/usr/bin/env python3
"""The HTTPS server of the unit tests.

https_server.py --host HOST [--port PORT] --cert CERT --key KEY --dir CONTROL [--root ROOT]

Every request reads its answer from files in the control directory, so a test can change it
between requests: "mode" and "body". The modes: "files" (the files under ROOT; the default when
ROOT is given), 200, 204, 301, delayed, slow, long-length and long-chunked. Each request's path is
appended to "requests". Prints "ready PORT" once it listens (PORT 0 lets the system choose).
"""
import argparse
import os
import ssl
import threading
import time
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

LONG_BODY_BYTES = 262_145


def read_control(directory, name, default):
    try:
        with open(os.path.join(directory, name), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default


class Handler(SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out as two writes: without this, Nagle holds the second
    # until the client's delayed ACK, some 40 ms on a kept-alive connection.
    disable_nagle_algorithm = True
    log_lock = threading.Lock()

    def __init__(self, request, client_address, server):
        super().__init__(request, client_address, server,
                         directory=server.root or server.control_dir)

    def log_message(self, *args):
        pass

    def do_GET(self):
        directory = self.server.control_dir
        with Handler.log_lock:
            with open(os.path.join(directory, "requests"), "a") as log:
                log.write(self.path + "\n")
        default_mode = b"files" if self.server.root else b"200"
        mode = read_control(directory, "mode", default_mode).decode().strip()
        body = read_control(directory, "body", b"")
        try:
            getattr(self, "answer_" + mode.replace("-", "_"))(body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def send_body(self, status, body, extra_headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def answer_files(self, body):
        super().do_GET()

    def answer_200(self, body):
        self.send_body(200, body)

    def answer_204(self, body):
        self.send_response(204)
        self.end_headers()

    def answer_301(self, body):
        host, port = self.server.server_address[:2]
        self.send_body(301, b"moved", [("Location", f"https://{host}:{port}/moved")])

    def answer_delayed(self, body):
        time.sleep(1)
        self.send_body(200, body)

    def answer_slow(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body) + 100))
        self.end_headers()
        self.wfile.write(body)
        for _ in range(100):
            time.sleep(0.2)
            self.wfile.write(b" ")
            self.wfile.flush()

    def answer_long_length(self, body):
        self.send_body(200, b" " * LONG_BODY_BYTES)

    def answer_long_chunked(self, body):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        chunk = b" " * 16384
        sent = 0
        while sent < LONG_BODY_BYTES:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            sent += len(chunk)
        self.wfile.write(b"0\r\n\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--root")
    args = parser.parse_args()

    server = ThreadingHTTPServer((args.host, args.port), Handler)
    server.daemon_threads = True
    server.control_dir = args.dir
    server.root = args.root
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"ready {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
