"""Time from exec to the market page's load, for quillmarket and for WebKitGTK's MiniBrowser on
the same page, interleaved. Run from the repository root:

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.startup.startup_bench
"""
import statistics
import subprocess
import time

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import hosts

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
PAGE = Route("<!doctype html><title>startup</title><h1>startup</h1><script>"
             "addEventListener('load', () => fetch('/__result', {method: 'POST', body: '{}'}));"
             "</script>")
RUNS = 10


def time_to_load(server, start):
    started = time.monotonic()
    process = start()
    server.result(timeout=60)
    elapsed = time.monotonic() - started
    process.terminate()
    process.wait(timeout=20)
    return elapsed


def main():
    market = hosts()["MARKET_HOST"]
    url = f"https://{market}/market"
    shell, browser = [], []
    with HttpsServer(market, {"/market": PAGE}) as server, Desktop() as desktop:
        def start_browser():
            return subprocess.Popen([MINIBROWSER, "--ignore-tls-errors", url], env=desktop.env(),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        for _ in range(RUNS):
            shell.append(time_to_load(server, desktop.start_program))
            browser.append(time_to_load(server, start_browser))
    shell_median, browser_median = statistics.median(shell), statistics.median(browser)
    print(f"quillmarket: median {shell_median * 1000:.0f} ms over {RUNS} runs")
    print(f"MiniBrowser: median {browser_median * 1000:.0f} ms over {RUNS} runs")
    print(f"ratio: {shell_median / browser_median:.2f} (target at most 1.10)")


if __name__ == "__main__":
    main()
