"""A stand-in for the desktop's browser, which cannot run here: the default https handler of the
program's home, whose command writes down each address it is handed."""
import os


class RecordingBrowser:
    def __init__(self, desktop):
        self.desktop = desktop
        self.log = os.path.join(desktop.home, "browser-opened.txt")
        command = os.path.join(desktop.home, "recording-browser")
        with open(command, "w") as f:
            f.write(f'#!/bin/sh\nprintf \'%s\\n\' "$1" >> \'{self.log}\'\n')
        os.chmod(command, 0o755)
        applications = os.path.join(desktop.home, ".local", "share", "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "recording-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recording browser\nNoDisplay=true\n"
                    f"Exec={command} %u\nMimeType=x-scheme-handler/https;\n")
        config = os.path.join(desktop.home, ".config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=recording-browser.desktop\n")

    def opened(self):
        """The addresses handed over so far, in order."""
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, count, timeout=60):
        """The addresses, once at least `count` have been handed over."""
        self.desktop.wait_until(lambda: len(self.opened()) >= count,
                                f"{count} addresses handed to the browser", timeout)
        return self.opened()
