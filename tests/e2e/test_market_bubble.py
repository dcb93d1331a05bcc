"""The market page's form-validation bubble, kept up over a review by its script, never draws over
the review nor takes a click meant for it. A module of its own: it reads the screen reader's tree,
which the dialogs that other modules' runs show and end leave unreadable."""
import time
import unittest

from tests.e2e.harness.accessibility import screen_elements
from tests.e2e.harness.dialog_market import DialogReviews
from tests.e2e.harness.frame_watch import CAPTURE_INTERVAL, FrameWatch
from tests.e2e.harness.pixels import near
from tests.e2e.harness.wallet import WalletRun
from tests.e2e.harness.window_bounds import window_geometry

# How long the market's bubble is watched for, and how far around its field it would be drawn.
BUBBLE_WATCH = 4
BUBBLE_REACH = (160, 120)


class BubbleOverTheReview(DialogReviews):
    """The screen reader's places of the review's message and Reject place the bubble's field."""
    run_name = "market-dialogs-bubble"
    accessible = True

    def place_of(self, text, role=None):
        """The middle, in the window, of the smallest element whose text holds `text` (in any case:
        the wallet's style sets some labels in capitals), of that role if given."""
        left, top, _, _ = window_geometry(self.wallet.desktop, self.wallet.window)
        found = [(width * height, x - left + width // 2, y - top + height // 2)
                 for shown, shown_role, x, y, width, height in screen_elements(self.wallet.desktop)
                 if text.upper() in shown.upper() and role in (None, shown_role) and width > 0]
        if not found:
            raise AssertionError(f"no {role or 'element'} reading {text}")
        return min(found)[1:]

    def test_the_market_validation_bubble_draws_nothing_over_the_review_nor_takes_a_click(self):
        run = self.wallet
        for tag, under in [("bubble-over-message", "message"), ("bubble-over-reject", "reject")]:
            with self.subTest(tag):
                mark, _ = self.open_review(tag, "sign")
                run.wait_until_approvable()
                run.wait_for_repaint(None)
                reject = self.place_of("Reject", "push button")
                x, y = self.place_of(tag) if under == "message" else reject
                watch = FrameWatch(run.desktop, run.window)
                try:
                    review = watch.capture()
                    WalletRun.outcome(run, run.ask_page({"bubble": {"x": x - 100, "y": y - 15}}))
                    changed = self.frames_changed_near(watch, review, (x, y))
                finally:
                    watch.close()
                run.click_at(*reject)
                outcome = run.outcome(tag)
                WalletRun.outcome(run, run.ask_page({"bubble": None}))
                self.assertEqual(changed, [], tag)
                self.assertEqual(outcome.get("error", {}).get("code"), 4001, tag)
                run.wait_for_popover(shown=False)

    @staticmethod
    def frames_changed_near(watch, review, place):
        """Captures every 20 ms for the bubble's watch; gives those that differ from the review's
        own frame anywhere the bubble of a field at `place` could be drawn."""
        reach_x, reach_y = BUBBLE_REACH
        points = [(x, y) for x, y in review.points()
                  if abs(x - place[0]) <= reach_x and abs(y - place[1]) <= reach_y]
        changed = []
        until = time.monotonic() + BUBBLE_WATCH
        while time.monotonic() < until:
            started = time.monotonic()
            frame = watch.grabber.grab(review.step)
            if any(not near(frame.pixel(x, y), review.pixel(x, y), 24) for x, y in points):
                changed.append(round(frame.at, 2))
            time.sleep(max(0.0, CAPTURE_INTERVAL - (time.monotonic() - started)))
        return changed


if __name__ == "__main__":
    unittest.main()
