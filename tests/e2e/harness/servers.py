"""HTTPS servers of the test stack: each listens on port 443 of one loopback test host."""
import json
import queue
import socket
import ssl
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from .stack_files import stack_file


class Route:
    def __init__(self, body, content_type="text/html; charset=utf-8", status=200, headers=None):
        self.body = body.encode() if isinstance(body, str) else body
        self.content_type = content_type
        self.status = status
        self.headers = headers or {}


class TlsServer(ThreadingHTTPServer):
    """A threading HTTPS server with the test stack's certificate. WebKit opens a new connection
    for every POST, so a page's burst of POSTs is a burst of handshakes: each runs on its
    connection's own thread, behind a long listen queue. On the accept loop, behind a queue of
    five, such a burst lost POSTs under load. Handlers send headers and body as two writes, so
    Nagle is off: it held the body until the client's delayed ACK, some 40 ms on a kept-alive
    connection."""

    request_queue_size = 128

    def __init__(self, address, handler):
        super().__init__(address, handler)
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(stack_file("tls.crt"), stack_file("tls.key"))

    def finish_request(self, request, client_address):
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            connection = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        with connection:
            super().finish_request(connection, client_address)


class HttpsServer:
    """Serves fixed routes and collects what pages POST to /__result. A route is found by the whole
    path with its query first, then by the path alone; a route with a `serve(handler)` method
    answers the request itself."""

    def __init__(self, host, routes=None, port=443):
        self.host = host
        self.port = port
        self.routes = dict(routes or {})
        self.results = queue.Queue()
        self.requests = []
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                server.requests.append(("GET", self.path))
                path = self.path.split("?", 1)[0].split("#", 1)[0]
                route = server.routes.get(self.path) or server.routes.get(path) or server.routes.get("*")
                if route is None:
                    self._send(404, b"not found", "text/plain")
                    return
                if hasattr(route, "serve"):
                    route.serve(self)
                    return
                self._send(route.status, route.body, route.content_type, route.headers)

            def do_POST(self):
                server.requests.append(("POST", self.path))
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if self.path == "/__result":
                    server.results.put(json.loads(body or b"null"))
                self._send(204, b"", "text/plain")

            def _send(self, status, body, content_type, headers=None):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for key, value in (headers or {}).items():
                    self.send_header(key, value)
                self.end_headers()
                self.wfile.write(body)

        self.httpd = TlsServer((host, port), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()

    def result(self, timeout=60):
        """The next result a page posted; fails the test after the time-out."""
        try:
            return self.results.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"no result from the page on {self.host} within {timeout} s")
