"""The test build on the local test stack, for a person to try (`scripts/run.sh --local`): the
market page of fixtures/run_local, with a button for each kind of wallet request, anvil with the
test market's contracts and its signed runtime manifest, and gnome-keyring on the run's private
bus. The window opens on the user's display when DISPLAY is set, else on Xvfb. Everything it
started is stopped when the window closes, on Ctrl+C or a kill, or when a step of the set-up fails.

Run in a network namespace of its own, as root, like the tests:

    QUILL_BUILD_DIR=build/test tests/support/run_isolated.sh python3 -m tests.e2e.run_local
"""
import argparse
import contextlib
import os
import signal
import subprocess
import sys
import urllib.parse

from tests.e2e.harness import contracts
from tests.e2e.harness.chain import Chain
from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.keyring import start_keyring
from tests.e2e.harness.manifest import ManifestHost
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.session_bus import SessionBus
from tests.e2e.harness.stack_files import hosts
from tests.e2e.harness.trade_stack import DROP_ID, ENTROPY_FEE, MAX_ETH_IN
from tests.e2e.harness.transactions import RECIPIENT

FUNDS = 10 * contracts.ETHER


class UserDisplay(Desktop):
    """The user's own X display and window manager. Its file socket in /tmp/.X11-unix reaches
    into the run's network namespace; its abstract socket and TCP do not."""

    def _start_display(self):
        self.display = os.environ["DISPLAY"]
        # env() moves HOME, where Xlib would otherwise find the user's cookie.
        self.extra_env["XAUTHORITY"] = os.environ.get("XAUTHORITY", os.path.expanduser("~/.Xauthority"))
        if subprocess.run(["xdpyinfo"], env=self.env(), capture_output=True, timeout=30).returncode != 0:
            raise RuntimeError(f"cannot open the display {self.display} from the run's network namespace: "
                               "it takes a local display (a socket in /tmp/.X11-unix), not one over TCP")


class Funding:
    """GET /__fund?account=0x…: gives the account the page connected FUNDS on the run's anvil."""

    def __init__(self, chain):
        self.chain = chain

    def serve(self, handler):
        account = urllib.parse.parse_qs(urllib.parse.urlsplit(handler.path).query).get("account", [""])[0]
        refused = "error" in self.chain.rpc_reply("anvil_setBalance", [account, hex(FUNDS)])
        handler._send(400 if refused else 204, b"", "text/plain")


# A close that openbox let pass is pressed again after this long, as a user would; the program
# itself ends within a second or two of the close.
CLOSE_AGAIN_AFTER = 30
CLOSE_PRESSES = 3


def close_window(desktop, program):
    """Closes the program's window as a user does (alt+F4 to the window manager) once the window
    manager manages it. An alt+F4 pressed right after openbox activated the window was seen to
    close nothing, once, while the program answered a later one at once: a window still open a
    while after the press is closed again."""
    window = desktop.wait_for_window()
    desktop.wait_until(lambda: desktop.window_state(window) == "Normal", "the window manager to manage the window")
    for _ in range(CLOSE_PRESSES):
        desktop.xdotool("windowactivate", "--sync", window)
        desktop.xdotool("key", "--clearmodifiers", "alt+F4")
        try:
            program.wait(timeout=CLOSE_AGAIN_AFTER)
            return
        except subprocess.TimeoutExpired:
            continue
    raise RuntimeError(f"the window stayed open after {CLOSE_PRESSES} presses of alt+F4")


def market_page():
    return fixture("run_local", "market.html", market=contracts.address("market"),
                   buy_sealed=contracts.compiled()["contracts"]["market"]["selectors"][
                       "buySealed(uint256,uint8,uint256,uint256)"],
                   drop_id=str(DROP_ID), max_eth_in=str(MAX_ETH_IN), recipient=RECIPIENT)


def run(close_when_loaded):
    with contextlib.ExitStack() as stack:
        chain = stack.enter_context(Chain())
        contracts.deploy(chain)
        contracts.set_entropy_fee(chain, ENTROPY_FEE)
        stack.enter_context(ManifestHost())
        market = stack.enter_context(HttpsServer(hosts()["MARKET_HOST"], {
            "/market": Route(market_page()), "/__fund": Funding(chain)}))
        # Every process the run starts from here on, the program last, is on this bus, never the
        # user's; entered before the desktop, it outlives the program.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = stack.enter_context(SessionBus()).address
        on_xvfb = not os.environ.get("DISPLAY")
        desktop = stack.enter_context(Desktop() if on_xvfb else UserDisplay())
        if on_xvfb:
            print(f"No DISPLAY is set: the window opens on Xvfb, display {desktop.display} "
                  f"(DISPLAY={desktop.display} import -window root shot.png takes a screenshot).", flush=True)
        start_keyring(desktop)
        program = desktop.start_program()
        print("quillmarket (test build) runs on the local test stack. In its window press Connect, then\n"
              "create or import a wallet in the wallet popover: the stack gives the connected account\n"
              "10 ETH. Then try the other buttons. Close the window or press Ctrl+C to stop everything.",
              flush=True)
        if close_when_loaded:
            market.result(timeout=120)
            close_window(desktop, program)
        status = program.wait()
        if status != 0:
            print(program.stderr_text(), file=sys.stderr)
        return status


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--close-when-loaded", action="store_true",
                        help="close the window once the market page has loaded (for the test of this mode)")
    close_when_loaded = parser.parse_args().close_when_loaded
    # A closed terminal or a kill stops the run as Ctrl+C does, through the same clean-up.
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda received, _frame: sys.exit(128 + received))
    try:
        return run(close_when_loaded)
    except KeyboardInterrupt:
        return 130
    except RuntimeError as error:
        print(f"scripts/run.sh --local: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
