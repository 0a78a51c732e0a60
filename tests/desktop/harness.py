"""Runs the built program on the test session's X server, in folders of its own."""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time

APP = os.environ.get("TW_APP", "")
TITLE_RE = re.compile(
    r"^ Tarnwick Contacts {10}(Sun|Mon|Tues|Wednes|Thurs|Fri|Satur)day"
    r"  \d{1,2}(st|nd|rd|th) [A-Z][a-z]{2} \d\d   (00|[1-9]|1[0-2]):[0-5]\d$")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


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


def active_window():
    out = run("xdotool", "getactivewindow", check=False).stdout.strip()
    return int(out) if out else 0


class Witness:
    """Another application: a window that logs every key it receives."""

    def __init__(self, name="witness"):
        self.log = tempfile.NamedTemporaryFile(prefix="tw-xev-", delete=False)
        self.proc = subprocess.Popen(["xev", "-name", name, "-geometry", "300x200+50+500"],
                                     stdout=self.log, stderr=subprocess.DEVNULL)
        found = wait_for(lambda: run("xdotool", "search", "--name", f"^{name}$",
                                     check=False).stdout.split())
        if not found:
            raise RuntimeError("the witness window did not appear")
        self.window = int(found[0])

    def activate(self):
        run("xdotool", "windowactivate", "--sync", str(self.window), check=False)
        return wait_for(lambda: active_window() == self.window, timeout=5)

    def saw(self, key):
        """True when a press of the key named (as X names it, "F5") arrived."""
        with open(self.log.name, errors="replace") as f:
            text = f.read()
        return any(f", {key})" in block for block in text.split("\n\n")
                   if block.startswith("KeyPress"))

    def close(self):
        self.proc.kill()
        self.proc.wait()
        os.unlink(self.log.name)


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
        # The session's runtime folder, the user's own as on a desktop.
        self.runtime = os.path.join(self.root, "run")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.exe = os.path.join(self.prog, "tarnwick-contacts")
        if not os.path.exists(self.exe):
            shutil.copy2(APP, self.exe)
            # The printer module, which the program loads from beside itself.
            module = os.path.join(os.path.dirname(APP), "printing.so")
            if os.path.exists(module):
                shutil.copy2(module, os.path.join(self.prog, "printing.so"))
        self.proc = None

    @property
    def private(self):
        return os.path.join(self.home, ".local/share/Tarnwick Software/TarnwickContacts_Data")

    @property
    def dial_socket(self):
        """The running copy's socket for numbers: in the runtime folder, named
        after the private data folder."""
        key = hashlib.sha256(os.fsencode(os.path.realpath(self.private))).hexdigest()[:16]
        return os.path.join(self.runtime, f"tarnwick-contacts-{key}.sock")

    @property
    def common(self):
        return os.path.join(self.prog, "Data")

    def write_settings(self, **fields):
        """Writes "Dial.ini" before a start; fields by name, the rest valid defaults."""
        names = ["WindowTop", "WindowLeft", "Reserved", "Column1Group", "Column2Group",
                 "Column3Group", "HelpOff", "ModemPort", "FunctionKey", "EdgeTop", "EdgeBottom",
                 "EdgeLeft", "EdgeRight", "AutoMinimize", "LargeNotesFont", "DataLocation"]
        values = dict.fromkeys(names, 0)
        values.update(Column2Group=1, Column3Group=2, FunctionKey=1, DataLocation=1)
        values.update(fields)
        os.makedirs(self.private, exist_ok=True)
        with open(os.path.join(self.private, "Dial.ini"), "wb") as f:
            f.write(struct.pack("<ii14h", *(values[n] for n in names)))

    def settings(self):
        with open(os.path.join(self.private, "Dial.ini"), "rb") as f:
            data = f.read()
        return struct.unpack("<ii14h", data[:36])

    def tray_icon(self):
        """The embedded tray icon window of this copy, or None: a small window
        that the tray host has mapped (only such an icon can be clicked)."""
        for w in self.windows_named(None, visible_only=True):
            info = run("xwininfo", "-id", str(w), check=False).stdout
            size = [int(line.split(":")[1]) for line in info.splitlines()
                    if line.strip().startswith(("Width:", "Height:"))]
            if len(size) == 2 and max(size) <= 64 and self.title(w) == "Tarnwick Contacts":
                return w
        return None

    def windows_named(self, pattern, visible_only=False):
        """This copy's windows whose title matches pattern (None: any title,
        also none) (xdotool's search
        by pid also lists windows that carry no pid: they are left out)."""
        if not self.proc:
            return []
        args = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else [])
        args += ["--pid", str(self.proc.pid)]
        if pattern is not None:
            args += ["--name", pattern]
        found = []
        for w in run(*args, check=False).stdout.split():
            pid = run("xdotool", "getwindowpid", w, check=False).stdout.strip()
            if pid == str(self.proc.pid):
                found.append(int(w))
        return found

    def env(self):
        env = dict(os.environ)
        env["HOME"] = self.home
        env.pop("XDG_DATA_HOME", None)
        env["XDG_RUNTIME_DIR"] = self.runtime
        env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def start(self):
        # Output goes to a file: a pipe nobody reads could fill and stall the program.
        self.log = open(os.path.join(self.root, "program.log"), "ab")
        self.proc = subprocess.Popen([self.exe], env=self.env(), cwd=self.root,
                                     stdout=self.log, stderr=self.log)
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)
        if getattr(self, "log", None):
            self.log.close()
            self.log = None

    def windows(self, visible_only=False):
        """Ids of this copy's main window (its title starts with the program's
        title and ten spaces)."""
        return [w for w in self.windows_named(None, visible_only)
                if self.title(w).startswith(" Tarnwick Contacts" + " " * 10)]

    def title(self, window):
        return run("xdotool", "getwindowname", str(window), check=False).stdout.rstrip("\n")

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)
