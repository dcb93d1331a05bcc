"""The test build's holds (src/main/testing/hold.cpp and storage_hold.cpp): a hold armed by name
stops the program's next such step until release(). Names: "vault-read" (the vault's
storage_get), "vault-write" (the vault's storage_set), "recovery-before" and "recovery-after" (a recovery record's storage_set),
"main-thread" (the next command that runs on the main thread, which stays stopped meanwhile)."""
import os


class Hold:
    def __init__(self, desktop, name):
        directory = desktop.data_path("test-holds")
        os.makedirs(directory, exist_ok=True)
        self.armed = os.path.join(directory, name)
        self.name = name
        self.desktop = desktop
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
