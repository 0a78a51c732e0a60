"""Runs the built program on the test session's X server, in folders of its own."""
import os
import re
import shutil
import subprocess
import tempfile
import time

APP = os.environ.get("TW_APP", "")
TITLE_RE = re.compile(
    r"^ Tarnwick Contacts {10}(Sun|Mon|Tues|Wednes|Thurs|Fri|Satur)day"
    r"  \d{1,2}(st|nd|rd|th) [A-Z][a-z]{2} \d\d   (00|[1-9]|1[0-2]):[0-5]\d$")


def run(*args, check=True, timeout=20):
    return subprocess.run(args, capture_output=True, text=True, check=check, timeout=timeout)


def wait_for(predicate, timeout=15.0, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class Program:
    """One copy of the program in a temporary program folder and home."""

    def __init__(self, root=None):
        if not APP:
            raise RuntimeError("TW_APP names the program to test")
        if not os.environ.get("DISPLAY"):
            raise RuntimeError("the desktop tests need DISPLAY (see tests/desktop/session.sh)")
        self.root = root or tempfile.mkdtemp(prefix="tw-desktop-")
        self.prog = os.path.join(self.root, "prog")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.prog, exist_ok=True)
        os.makedirs(self.home, exist_ok=True)
        self.exe = os.path.join(self.prog, "tarnwick-contacts")
        if not os.path.exists(self.exe):
            shutil.copy2(APP, self.exe)
        self.proc = None

    @property
    def private(self):
        return os.path.join(self.home, ".local/share/Tarnwick Software/TarnwickContacts_Data")

    @property
    def common(self):
        return os.path.join(self.prog, "Data")

    def env(self):
        env = dict(os.environ)
        env["HOME"] = self.home
        env.pop("XDG_DATA_HOME", None)
        env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def start(self):
        self.proc = subprocess.Popen([self.exe], env=self.env(), cwd=self.root,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)

    def windows(self, visible_only=False):
        """Ids of this copy's top-level windows titled like the main window."""
        if not self.proc:
            return []
        args = ["xdotool", "search"]
        if visible_only:
            args.append("--onlyvisible")
        args += ["--pid", str(self.proc.pid), "--name", "^ Tarnwick Contacts"]
        out = run(*args, check=False).stdout.split()
        return [int(w) for w in out]

    def title(self, window):
        return run("xdotool", "getwindowname", str(window)).stdout.rstrip("\n")

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)
