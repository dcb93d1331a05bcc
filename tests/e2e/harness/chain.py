"""The test stack's chain: anvil (chain 4663) on a loopback port behind an HTTPS front on the
chain RPC test host, which passes every request through unchanged and keeps what it saw; a test
can have it lose or hold the answer to a transaction send (`fault_next_send`) or take the chain
off the network (`unreachable`)."""
import contextlib
import http.client
import json
import os
import re
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler

from .processes import end_process
from .servers import TlsServer
from .stack_files import hosts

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
        self.send_faults = []
        # anvil answers a send before its automine has made the block; while automine is on, the
        # front answers a transaction send only once it is mined, as the tests take automine to mean.
        self.automining = True

    def __enter__(self):
        self.front = None
        self.down = False
        self.anvil = subprocess.Popen(
            [ANVIL, "--host", "127.0.0.1", "--port", "0", "--chain-id", str(CHAIN_ID)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            self.port = self._wait_for_port()
            threading.Thread(target=self.anvil.stdout.read, daemon=True).start()
            self.front = _front(self)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        self._serve()
        return self

    def _serve(self):
        threading.Thread(target=self.front.serve_forever, daemon=True).start()

    def _stop_front(self):
        self.front.shutdown()
        self.front.server_close()

    def __exit__(self, *exc):
        if self.front is not None:
            self._stop_front()
        end_process(self.anvil, grace=30)

    @contextlib.contextmanager
    def unreachable(self):
        """The chain host refuses connections for the block's length; a connection kept open from
        before is cut at its next request, unanswered."""
        self.down = True
        self._stop_front()
        try:
            yield
        finally:
            self.front = _front(self)
            self.down = False
            self._serve()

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

    # Control of the node, bypassing the front

    def automine(self, on):
        self.rpc("evm_setAutomine", [on])
        self.automining = on

    def mine(self):
        self.rpc("evm_mine")

    def drop(self, transaction_hash):
        """Loses a transaction from the pool, as a node that never kept it would."""
        self.rpc("anvil_dropTransaction", [transaction_hash])

    def pool(self):
        """The hashes of the transactions waiting in the pool (pending and queued), in lower case."""
        content = self.rpc("txpool_content")
        return sorted(transaction["hash"].lower() for part in ("pending", "queued")
                      for by_nonce in content.get(part, {}).values() for transaction in by_nonce.values())

    def transaction_count(self, address, tag="latest"):
        return int(self.rpc("eth_getTransactionCount", [address, tag]), 16)

    def balance(self, address):
        return int(self.rpc("eth_getBalance", [address, "latest"]), 16)

    def transaction(self, transaction_hash):
        return self.rpc("eth_getTransactionByHash", [transaction_hash])

    def receipt(self, transaction_hash, timeout=120):
        """The transaction's receipt, once it is mined."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            receipt = self.rpc("eth_getTransactionReceipt", [transaction_hash])
            if receipt is not None:
                return receipt
            time.sleep(0.05)
        raise AssertionError(f"transaction {transaction_hash} was not mined within {timeout} s")

    def spend_nonce(self, address, to):
        """A transaction from `address` that its wallet did not make, at the wallet's next nonce,
        mined at once: the node signs for the impersonated account."""
        self.rpc("anvil_impersonateAccount", [address])
        try:
            spent = self.rpc("eth_sendTransaction", [{"from": address, "to": to, "value": "0x0"}])
        finally:
            self.rpc("anvil_stopImpersonatingAccount", [address])
        self.mine()
        return spent

    def calls(self):
        """Every JSON-RPC call the front has seen, each call of a batch on its own, in order."""
        return list(_calls(self.bodies))

    def raw_sends(self):
        """The signed transactions sent through the front (eth_sendRawTransaction), in order."""
        return [call["params"][0] for call in self.calls() if call.get("method") == "eth_sendRawTransaction"]

    # Faults of the front

    def fault_next_send(self, answer, then=None):
        """Arms the front for the next eth_sendRawTransaction; see SendFault."""
        fault = SendFault(answer, then)
        self.send_faults.append(fault)
        return fault

    def _fault_for(self, body):
        if self.send_faults and any(call.get("method") == "eth_sendRawTransaction"
                                    for call in _calls([(None, None, body)])):
            return self.send_faults.pop(0)
        return None


class SendFault:
    """What the front does with one eth_sendRawTransaction after anvil has taken it: "lose" closes
    the connection without an answer (a lost answer); "hold" keeps the answer until release(), so
    that the client times out or the test acts meanwhile, and then loses it; "deliver" answers and
    then calls `then` at once (the answer has left the front). `received_at` and `forwarded_at`
    are the wall-clock times at which the front got the send and anvil's answer."""

    def __init__(self, answer, then=None):
        self.answer, self.then = answer, then
        self.forwarded = threading.Event()
        self.released = threading.Event()
        self.reply = None
        self.received_at = self.forwarded_at = None

    def release(self):
        self.released.set()

    def wait_forwarded(self, timeout=120):
        if not self.forwarded.wait(timeout):
            raise AssertionError(f"no transaction was sent within {timeout} s")
        return self.reply


def _calls(bodies):
    """The JSON-RPC calls in request bodies (single calls and batches); other bodies are skipped."""
    for _, _, body in bodies:
        try:
            parsed = json.loads(body)
        except ValueError:
            continue
        for call in parsed if isinstance(parsed, list) else [parsed]:
            if isinstance(call, dict):
                yield call


def _wait_until_mined(chain, body, data):
    if not any(call.get("method") == "eth_sendRawTransaction" for call in _calls([(None, None, body)])):
        return
    try:
        sent = json.loads(data).get("result")
    except (ValueError, AttributeError):
        return
    if isinstance(sent, str):
        chain.receipt(sent)


def _front(chain):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _pass_through(self):
            if chain.down:
                self.close_connection = True
                return
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            chain.bodies.append((self.command, self.path, body))
            if chain.gate is not None:
                chain.gate(body)
            fault = chain._fault_for(body) if self.command == "POST" else None
            if fault is not None:
                fault.received_at = time.time()
            upstream = http.client.HTTPConnection("127.0.0.1", chain.port, timeout=60)
            headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
            upstream.request(self.command, self.path, body, headers)
            reply = upstream.getresponse()
            data = reply.read()
            if chain.automining:
                _wait_until_mined(chain, body, data)
            if fault is not None:
                fault.reply = json.loads(data)
                fault.forwarded_at = time.time()
                fault.forwarded.set()
                if fault.answer == "hold":
                    fault.released.wait(600)
                if fault.answer in ("lose", "hold"):
                    upstream.close()
                    self.close_connection = True
                    return
            self.send_response(reply.status)
            for key, value in reply.getheaders():
                if key.lower() not in ("content-length", "connection", "transfer-encoding"):
                    self.send_header(key, value)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            upstream.close()
            if fault is not None and fault.then is not None:
                self.wfile.flush()
                fault.then()

        do_POST = _pass_through
        do_OPTIONS = _pass_through
        do_GET = _pass_through

    return TlsServer((chain.host, 443), Handler)
