"""A wallet run with the test market: the contracts deployed on the run's anvil, the signed runtime
manifest on the CDN host (or no CDN host at all), and a new funded wallet to trade from."""
import json
import os
import threading
import time

from . import contracts
from .manifest import ManifestHost
from .wallet import MARKET_GREEN, WalletRun

DROP_ID = 7
MAX_ETH_IN = 10**16  # 0.01 ETH
ENTROPY_FEE = 10**14  # 0.0001 ETH, below the wallet's cap of 0.001 ETH
FEE_CAP = 10**15
# What the market page gets for a buy or opening that fails the wallet's checks.
REFUSED = {"code": -32000, "message": "This trade could not be verified. Refresh the market and try again."}


def deadline(seconds=120):
    return int(time.time()) + seconds


def buy_sealed(count=1, max_eth_in=MAX_ETH_IN, until=None):
    return contracts.call_data("market", "buySealed(uint256,uint8,uint256,uint256)", DROP_ID, count, max_eth_in,
                               until or deadline())


def buy_and_open(count=1, max_eth_in=MAX_ETH_IN, until=None):
    return contracts.call_data("market", "buyAndOpen(uint256,uint8,uint256,uint256,uint256)", DROP_ID, count,
                               max_eth_in, 0, until or deadline())


def open_sealed(count=1, until=None):
    return contracts.call_data("market", "openSealed(uint256,uint8,uint256,uint256,uint256)", DROP_ID, count, 0, 1,
                               until or deadline())


def sell_sealed(count, recipient):
    return contracts.call_data("market", "sellSealed(uint256,uint8,uint256,uint256,address)", DROP_ID, count, 1,
                               deadline(), recipient)


class TradeRun(WalletRun):
    """start() starts the program; connect_new_wallet() makes the account that trades."""

    def __init__(self, name, serve_manifest=True):
        super().__init__(name)
        self.serve_manifest = serve_manifest
        self.cdn = None

    def set_up(self, started):
        contracts.deploy(self.chain)
        contracts.set_entropy_fee(self.chain, ENTROPY_FEE)
        if self.serve_manifest:
            self.cdn = started.enter_context(ManifestHost())

    def connect_new_wallet(self):
        """Creates and connects a wallet (create_wallet) and funds it; gives its address."""
        self.address = self.create_wallet()
        self.chain.rpc("anvil_setBalance", [self.address, hex(10 * contracts.ETHER)])
        return self.address

    def transaction(self, data, value, to=None):
        return {"from": self.address, "to": to or contracts.address("market"), "data": data, "value": hex(value)}

    def send_trade(self, tag, data, value, to=None):
        self.send(tag, "eth_sendTransaction", [self.transaction(data, value, to)])

    def mined(self, tag):
        """The receipt and time of the transaction that answered `tag`, once acknowledged."""
        outcome = self.outcome(tag)
        if "value" not in outcome:
            raise AssertionError(f"{tag} was not sent: {outcome}")
        return self.acknowledge(tag, outcome["value"]), outcome["ms"]

    def acknowledge(self, tag, hash_):
        """Waits for the transaction and tells the wallet the market stored its hash
        (quill_transactionSaved), as a market does before its next trade; gives the receipt."""
        receipt = contracts.wait_for_receipt(self.chain, hash_)
        saved = self.request(f"{tag}-saved", "quill_transactionSaved", [
            {"hash": hash_, "account": self.address, "chainId": "0x1237"}])
        if saved.get("value", "missing") is not None:
            raise AssertionError(f"the hash of {tag} was not acknowledged: {saved}")
        return receipt

    # What happened

    def nonce(self):
        return int(self.chain.rpc("eth_getTransactionCount", [self.address, "latest"]), 16)

    def raw_sends(self):
        return len(self.chain.raw_sends())

    def popover_requests(self):
        return len([c for c in self.wallet_commands("wallet_visible") if c["args"] == {"visible": True}])

    def popover_hidden_now(self):
        image = self.image()
        return image.near(image.width // 2, image.height // 2, MARKET_GREEN)

    def manifest_revision_on_disk(self):
        """The revision of the manifest the program has adopted and cached, if any."""
        path = self.data_path("runtime-manifest.json")
        try:
            with open(path) as f:
                return json.loads(json.load(f)["payload"])["revision"]
        except FileNotFoundError:
            return None


class HeldChainRead:
    """Holds the wallet page's chain requests for which `matches(method, params)` is true at the
    chain front until release(); held() waits until one is held."""

    def __init__(self, chain, matches, what):
        self.chain = chain
        self.matches = matches
        self.what = what
        self.holding = threading.Event()
        self.released = threading.Event()

    def __enter__(self):
        self.chain.gate = self._gate
        return self

    def __exit__(self, *exc):
        self.release()
        self.chain.gate = None

    def _gate(self, body):
        try:
            calls = json.loads(body)
        except ValueError:
            return
        for call in calls if isinstance(calls, list) else [calls]:
            if isinstance(call, dict) and self.matches(call.get("method"), call.get("params")):
                self.holding.set()
                self.released.wait(timeout=120)
                return

    def held(self, timeout=120):
        if not self.holding.wait(timeout=timeout):
            raise AssertionError(f"the wallet page did not {self.what} within {timeout} s")

    def release(self):
        self.released.set()


class HeldFeeRead(HeldChainRead):
    """Holds the wallet page's eth_call of the entropy contract's fee()."""

    def __init__(self, chain):
        self.selector = contracts.compiled()["contracts"]["entropy"]["selectors"]["fee()"]
        super().__init__(chain, self._is_fee_read, "read the entropy fee")

    def _is_fee_read(self, method, params):
        if method != "eth_call" or not params or not isinstance(params[0], dict):
            return False
        target = params[0]
        data = target.get("data") or target.get("input") or ""
        return str(target.get("to", "")).lower() == contracts.address("entropy") and data.startswith(self.selector)
