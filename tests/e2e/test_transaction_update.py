"""The update installer waits while the wallet's transaction recovery record exists: a real send
leaves its record until the market page acknowledges it, and only then does the install begin."""
import os
import unittest

from tests.e2e.harness.directory_openings import DirectoryOpenings
from tests.e2e.harness.transactions import TransactionRun
from tests.e2e.harness.updates import HeldInstall, Window, click_install, wait_for


class InstallWaitsForRecord(unittest.TestCase):
    def test_install_waits_until_the_record_is_acknowledged(self):
        update = HeldInstall(self)
        with update.cdn, TransactionRun("update") as run:
            run.start(**update.env)
            transaction_hash = run.transferred("sent", 10**15)
            self.assertEqual(run.record()["hash"], transaction_hash)

            # The banner comes with the first update check; the install is asked for while the
            # record stays. The installer looks at the records only once the wallet is idle, so a
            # second look means that the first one kept it waiting.
            available = wait_for(run.desktop, run.window, Window.banner_drawn, "the banner", timeout=120)
            with DirectoryOpenings(os.path.dirname(run.record_path())) as openings:
                click_install(run.desktop, run.window, available)
                run.desktop.wait_until(lambda: openings.count() >= 2, "the installer looking at the records twice",
                                       timeout=120)
            self.assertFalse(update.held())

            # Acknowledged, the record goes and the install begins.
            self.assertEqual(run.acknowledge(transaction_hash)["value"], None)
            self.assertIsNone(run.record())
            update.wait_held(run.desktop)
            run.shot("installing")
            update.release()


if __name__ == "__main__":
    unittest.main()
