"""The test market's contracts (tests/e2e/contracts, compiled by the test build into
test-stack/contracts.json): their addresses, code and code hashes, calls to them, and their
deployment to a stack's chain. The deployer is an address anvil lets the stack send from, and it
creates the five contracts in a fixed order from nonce 0, so their addresses never change:

    from tests.e2e.harness import contracts
    contracts.deploy(chain)
    contracts.address("pool")          # lower-case hex
    contracts.set_pool_price(chain, token, wei_per_whole_token)
"""
import functools
import json
import time

from .stack_files import stack_file

# The five contracts of one runtime, in the order a manifest lists them.
ROLES = ("market", "factory", "pot", "pool", "entropy")
RUNTIME_ID = "e2e-market"
RUNTIME_POLICY = "v6-packs-v1"
ETHER = 10**18


@functools.cache
def compiled():
    with open(stack_file("contracts.json")) as f:
        return json.load(f)


def deployer():
    return compiled()["deployer"]


def address(role):
    return compiled()["contracts"][role]["address"]


def code(role):
    return compiled()["contracts"][role]["code"]


def code_hash(role):
    return compiled()["contracts"][role]["codeHash"]


def runtime():
    """The contracts as one runtime record of a manifest."""
    return {"id": RUNTIME_ID, "policy": RUNTIME_POLICY, **{role: address(role) for role in ROLES},
            "codeHashes": {address(role): code_hash(role) for role in ROLES}}


def call_data(role, signature, *args):
    """ABI encoding of a call with static arguments (integers and addresses given as hex text)."""
    selector = compiled()["contracts"][role]["selectors"][signature]
    words = []
    for value in args:
        number = int(value, 16) if isinstance(value, str) else value
        words.append(f"{number:064x}")
    return selector + "".join(words)


def _check(reply, what):
    if "error" in reply:
        raise RuntimeError(f"{what}: {reply['error']}")
    return reply["result"]


def _admin(chain, method, params):
    return _check(chain.rpc_reply(method, params), method)


def send_as_deployer(chain, to, data, value=0):
    """A transaction from the deployer, mined at once; gives its receipt."""
    transaction = {"from": deployer(), "data": data, "value": hex(value)}
    if to is not None:
        transaction["to"] = to
    return wait_for_receipt(chain, _admin(chain, "eth_sendTransaction", [transaction]), "the deployer's")


def wait_for_receipt(chain, hash_, whose="the", timeout=120):
    """The receipt of a successful transaction (anvil answers a send before it has mined it)."""
    deadline = time.time() + timeout
    receipt = None
    while receipt is None and time.time() < deadline:
        receipt = _admin(chain, "eth_getTransactionReceipt", [hash_])
        if receipt is None:
            time.sleep(0.05)
    if receipt is None or receipt["status"] != "0x1":
        raise RuntimeError(f"{whose} transaction {hash_} failed: {receipt}")
    return receipt


def deploy(chain):
    """Creates the five contracts on a fresh chain and checks that each holds the compiled code."""
    _admin(chain, "anvil_impersonateAccount", [deployer()])
    _admin(chain, "anvil_setBalance", [deployer(), hex(1000 * ETHER)])
    if int(_admin(chain, "eth_getTransactionCount", [deployer(), "latest"]), 16) != 0:
        raise RuntimeError("the contracts are deployed from the deployer's first nonce, on a fresh chain")
    for role, contract in sorted(compiled()["contracts"].items(), key=lambda item: item[1]["nonce"]):
        receipt = send_as_deployer(chain, None, contract["deployData"])
        if receipt["contractAddress"].lower() != contract["address"]:
            raise RuntimeError(f"{role} was created at {receipt['contractAddress']}, not {contract['address']}")
        _check_code(chain, role)
    send_as_deployer(chain, address("factory"), call_data("factory", "setMarket(address)", address("market")))


def set_code(chain, role, new_code):
    _admin(chain, "anvil_setCode", [address(role), new_code])


def restore_code(chain, role):
    """Puts the compiled code back (and checks that the chain holds exactly it)."""
    set_code(chain, role, code(role))
    _check_code(chain, role)


def _check_code(chain, role):
    if _admin(chain, "eth_getCode", [address(role), "latest"]) != code(role):
        raise RuntimeError(f"{role} does not hold its compiled code")


def set_entropy_fee(chain, wei):
    send_as_deployer(chain, address("entropy"), call_data("entropy", "setFee(uint256)", wei))


def set_pool_price(chain, token, wei_per_whole_token):
    """quoteSell(token, n) then gives n * wei_per_whole_token / 10^18."""
    send_as_deployer(chain, address("pool"), call_data("pool", "setPrice(address,uint256)", token,
                                                        wei_per_whole_token))
