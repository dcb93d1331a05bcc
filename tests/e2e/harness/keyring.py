"""gnome-keyring's Secret Service on the test's private session bus, with its login keyring in the
desktop's home (so a restarted program finds what the last run stored)."""
import os
import subprocess
import time

from .session_bus import name_owned

PASSWORD = "test"
LOGIN = "/org/freedesktop/secrets/collection/login"


def _gdbus(desktop, *args):
    return subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", *args],
                          env=desktop.env(), capture_output=True, text=True, timeout=60)


def start_keyring(desktop):
    """Starts the daemon unlocked and waits until its login collection answers."""
    runtime = os.path.join(desktop.home, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    desktop.extra_env["XDG_RUNTIME_DIR"] = runtime
    # In the foreground, so that the desktop ends it with everything else it started.
    daemon = subprocess.Popen(["gnome-keyring-daemon", "--unlock", "--components=secrets", "--replace", "--foreground"],
                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              env=desktop.env(), text=True)
    desktop.processes.append(daemon)
    daemon.stdin.write(PASSWORD)
    daemon.stdin.close()
    deadline = time.time() + 60
    while time.time() < deadline:
        if name_owned(desktop, "org.freedesktop.secrets") and locked(desktop) is False:
            return
        time.sleep(0.2)
    raise RuntimeError("the keyring did not unlock")


def locked(desktop):
    reply = _gdbus(desktop, "--object-path", LOGIN, "--method", "org.freedesktop.DBus.Properties.Get",
                   "org.freedesktop.Secret.Collection", "Locked")
    if reply.returncode != 0:
        return None
    return "true" in reply.stdout


def lock_keyring(desktop):
    _gdbus(desktop, "--object-path", "/org/freedesktop/secrets", "--method",
           "org.freedesktop.Secret.Service.Lock", f"['{LOGIN}']")
    if locked(desktop) is not True:
        raise RuntimeError("the keyring did not lock")


def stored_item(desktop, key):
    """What the program's credential-store entry for storage key `key` holds, or None."""
    found = subprocess.run(["secret-tool", "lookup", "service", "com.quillmarket.desktop", "username", key,
                            "target", "default"], env=desktop.env(), capture_output=True, text=True, timeout=60)
    return found.stdout if found.returncode == 0 else None


def store_item(desktop, key, value):
    """Stores `value` under the program's credential-store entry for storage key `key`, as an
    earlier run of the program would have."""
    subprocess.run(["secret-tool", "store", "--label", f"{key}@com.quillmarket.desktop:default",
                    "service", "com.quillmarket.desktop", "username", key, "target", "default"],
                   input=value, env=desktop.env(), capture_output=True, text=True, check=True, timeout=60)
