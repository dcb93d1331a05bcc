"""Refused oversized wallet requests: the shell's main-thread time for each 20 MB `personal_sign`
that it refuses with "Request too large.", and the shell's resident memory before and after 20 of
them, sent one after another. Run from the repository root:

    QUILL_BUILD_DIR=build/test tests/e2e/run_isolated.sh -m bench.large_request.large_request_bench
"""
import threading

from tests.e2e.harness.desktop import Desktop
from tests.e2e.harness.servers import HttpsServer, Route
from tests.e2e.harness.stack_files import hosts

CALLS = 20
MEGABYTES = 20
PAGE = Route("""<!doctype html><title>large requests</title><script>
const report = (result) => fetch('/__result', { method: 'POST', body: JSON.stringify(result) });
const data = '0x' + 'ab'.repeat(%d * 1024 * 1024 / 2);
const call = () => window.__QUILL_SHELL__.invoke('wallet_request', {
  method: 'personal_sign', params: [data, '0x' + '11'.repeat(20)] }).then((r) => r, (e) => e);
addEventListener('load', async () => {
  await report({ ready: true });
  await fetch('/go');
  const answers = [];
  for (let i = 0; i < %d; i++) answers.push(await call());
  report({ answers });
});
</script>""" % (MEGABYTES, CALLS))


class Gate:
    """A route that answers once the bench has read the figures before the calls."""

    def __init__(self):
        self.open = threading.Event()

    def serve(self, handler):
        self.open.wait(timeout=600)
        handler._send(204, b"", "text/plain")


def main_thread_seconds(pid):
    with open(f"/proc/{pid}/task/{pid}/schedstat") as stat:
        return int(stat.read().split()[0]) / 1e9


def resident_megabytes(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmRSS")


def main():
    gate = Gate()
    market = hosts()["MARKET_HOST"]
    with HttpsServer(market, {"/market": PAGE, "/go": gate}) as server, Desktop() as desktop:
        program = desktop.start_program()
        server.result(timeout=120)
        before_cpu, before_rss = main_thread_seconds(program.pid), resident_megabytes(program.pid)
        gate.open.set()
        answers = server.result(timeout=600)["answers"]
        after_cpu, after_rss = main_thread_seconds(program.pid), resident_megabytes(program.pid)
    refused = sum(answer == {"code": -32602, "message": "Request too large."} for answer in answers)
    print(f"{refused} of {CALLS} calls of {MEGABYTES} MB refused with \"Request too large.\"")
    print(f"main thread: {(after_cpu - before_cpu) / CALLS * 1000:.1f} ms per call")
    print(f"resident memory: {before_rss:.0f} MB before, {after_rss:.0f} MB after {CALLS} calls")


if __name__ == "__main__":
    main()
