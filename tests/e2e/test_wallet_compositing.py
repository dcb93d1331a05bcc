"""The wallet view's compositing: where the display has only software GL (here, Mesa's llvmpipe
under Xvfb) the wallet view draws without accelerated compositing, and the approval dialog it
draws is the same, to the pixel, as the engine's default draws it (as on a machine with a hardware
GL, which the test build can pretend to have). The market page behind carries a pattern, so the
transparent, blurred backdrop over it is compared too; the review is long enough for the detail
box, the pager and the scan lines, and its first button shows the focus ring."""
import json
import unittest

from tests.e2e.harness.fixtures import fixture
from tests.e2e.harness.transactions import ACCOUNT, TransactionRun

# A pattern away from the middle, where the harness looks for the market's green.
PATTERN = ("body { margin: 0; background: rgb(34, 170, 102); height: 100vh; }\n"
           "body::before { content: 'MARKET'; position: fixed; left: 0; top: 0; width: 30vw; height: 100vh;"
           " font: 900 64px sans-serif; color: #fff;"
           " background: repeating-linear-gradient(45deg, #f2c200 0 12px, #1a1ac0 12px 24px); }")
MESSAGE = "".join(f"Line {n:05d} of a long message to sign.\n" for n in range(600))
HARDWARE = "Test Hardware GPU (hardware renderer)"


def patterned_market():
    page = fixture("wallet", "market.html")
    plain = "body { margin: 0; background: rgb(34, 170, 102); height: 100vh; }"
    assert plain in page
    return page.replace(plain, PATTERN)


class WalletCompositing(unittest.TestCase):
    def review_image(self, run, **env):
        """Starts the program with `env`, opens a long message's review, moves the focus to its
        first button and gives the window's image once it holds still; then rejects and quits."""
        run.start(**env)
        run.send("sign", "personal_sign", ["0x" + MESSAGE.encode().hex(), ACCOUNT])
        run.wait_for_popover()
        run.press_when_approvable("Tab")
        run.wait_for_repaint(None)
        image = run.image()
        run.shot("review")
        run.keys("Escape")
        self.assertEqual(run.outcome("sign")["error"]["code"], 4001)
        run.wait_for_popover(shown=False)
        run.stop()
        return image

    def test_the_dialog_without_compositing_matches_the_default_to_the_pixel(self):
        with TransactionRun("compositing", market_page=patterned_market()) as run:
            default = self.review_image(run, QUILL_TEST_GL_RENDERER=HARDWARE)
            plain = self.review_image(run)
            # How the test build saw each view made, in both runs.
            with open(run.data_path("test-views.jsonl")) as log:
                views = [json.loads(line) for line in log]
            drawn = {label: [v["compositing"] for v in views if v["view"] == label] for label in ("market", "wallet")}
            self.assertEqual(drawn, {"market": ["default", "default"], "wallet": ["default", "never"]})
            self.assertEqual((default.width, default.height), (plain.width, plain.height))
            differing = sum(1 for n in range(0, len(plain.rgb), 3) if plain.rgb[n:n + 3] != default.rgb[n:n + 3])
            print(f"compositing: {differing} of {plain.width * plain.height} pixels differ")
            self.assertEqual(differing, 0)


if __name__ == "__main__":
    unittest.main()
