"""A private D-Bus session bus owned by the run that starts it, for a run that is not wrapped in
dbus-run-session: the bus then ends with the run's own clean-up, whichever way the run ends; and
whether a name on a desktop's session bus has an owner yet."""
import subprocess

from .processes import end_process


def name_owned(desktop, name):
    """Asks the bus, which starts nothing: a call to a service before its daemon has taken its
    name would have the bus start a second one (D-Bus activation), which can win the name."""
    reply = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                            "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name],
                           env=desktop.env(), capture_output=True, text=True, timeout=60)
    return reply.returncode == 0 and "true" in reply.stdout


class SessionBus:
    def __enter__(self):
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # The daemon prints its address once it listens.
        self.address = self.daemon.stdout.readline().strip()
        if not self.address:
            self.__exit__()
            raise RuntimeError("dbus-daemon did not start")
        return self

    def __exit__(self, *exc):
        end_process(self.daemon, grace=30)
        self.daemon.stdout.close()
