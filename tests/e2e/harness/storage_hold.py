"""The test build's holds of storage commands (see main/test_storage_hold.cpp): a hold armed by
name stops the program's next such command until release(). Names: "vault-read" (the vault's
storage_get), "recovery-before" and "recovery-after" (a recovery record's storage_set)."""
import os


class StorageHold:
    def __init__(self, run, name):
        directory = run.data_path("test-holds")
        os.makedirs(directory, exist_ok=True)
        self.armed = os.path.join(directory, name)
        self.name = name
        self.desktop = run.desktop
        with open(self.armed, "w"):
            pass

    def wait_held(self, timeout=120):
        self.desktop.wait_until(lambda: os.path.exists(self.armed + ".held"), f"{self.name} held", timeout)

    def release(self):
        with open(self.armed + ".release", "w"):
            pass
        self.desktop.wait_until(lambda: not os.path.exists(self.armed + ".held"), f"{self.name} let go")

    def clear(self):
        """After the program was killed at the hold: nothing is left armed or held."""
        for suffix in ("", ".held", ".release"):
            try:
                os.remove(self.armed + suffix)
            except FileNotFoundError:
                pass
