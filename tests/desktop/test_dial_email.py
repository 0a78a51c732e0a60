"""Dial and Email from the board of the real program: the floating Dial button
dials through a simulated modem (tw_modem_sim, linked as COM 1 in the
private "ports" folder) and the window goes to the tray once the call is over;
the floating Email button hands the address to the launcher lnch2, which opens
it with a recording stand-in for xdg-open."""
import os
import shutil
import struct
import subprocess
import time
import unittest

from harness import APP, Program, active_window, read_bytes, run, wait_for

MODEM_SIM = os.environ.get("TW_MODEM_SIM", "")
TPP = 15  # twips a pixel at 96 dots per inch

NUMBER = "(01) 234-567 ext. 8"
ADDRESS = "ann.example@example.org"


def field(text):
    return text.encode("cp1252").ljust(60, b" ")


def contact(name, number, email):
    """A ContactRecord of 4784 bytes with its 25 additional entries empty."""
    white = struct.pack("<i", 0x00FFFFFF)
    return (struct.pack("<i", 0x00C0C0FF) + field(name) + field(number) + field(email)
            + white * 25 + field("") * 75)


# The floating buttons over slot 0 of column 1, in pixels of the main window
# (96-DPI layout: the slot 30 twips higher, the buttons 30 twips below its
# top, Email flush with its right edge, Dial left of Email).
SLOT_RIGHT = 36 + 36 + 2568
BUTTON_Y = (36 + 432 - 30 + 30 + 120) // TPP
DIAL = ((SLOT_RIGHT - 2 * 612 + 306) // TPP, BUTTON_Y)
EMAIL = ((SLOT_RIGHT - 612 + 306) // TPP, BUTTON_Y)
SLOT = ((36 + 36 + 1284) // TPP, (36 + 432 - 30 + 120) // TPP)


class DialEmail(unittest.TestCase):
    def setUp(self):
        if not MODEM_SIM:
            self.skipTest("TW_MODEM_SIM names the modem simulator")
        self.p = Program()
        self.addCleanup(self.p.cleanup)
        root = self.p.root

        # The launcher beside the program, and xdg-open's stand-in first on PATH.
        shutil.copy2(os.path.join(os.path.dirname(APP), "lnch2"), self.p.prog)
        bin_dir = os.path.join(root, "bin")
        os.makedirs(bin_dir)
        self.opened = os.path.join(root, "opened")
        stand_in = os.path.join(bin_dir, "xdg-open")
        with open(stand_in, "w") as f:
            f.write("#!/bin/sh\n"
                    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$TW_OPENED.tmp\"\n"
                    "mv \"$TW_OPENED.tmp\" \"$TW_OPENED\"\n")
        os.chmod(stand_in, 0o755)
        program_env = self.p.env
        self.p.env = lambda: dict(program_env(), PATH=bin_dir + ":" + os.environ["PATH"],
                                  TW_OPENED=self.opened)

        # A later start on the private data, minimising after dialling.
        self.p.write_settings(AutoMinimize=1, DataLocation=0)
        with open(os.path.join(self.p.private, "Group0.dat"), "wb") as f:
            f.write(contact("Ann Example", NUMBER, ADDRESS) + contact("", "", "") * 29)

        ports = os.path.join(self.p.private, "ports")
        os.makedirs(ports)
        self.received = os.path.join(root, "received")
        self.sim = subprocess.Popen([MODEM_SIM, ports, self.received], stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_sim)
        self.assertEqual(self.sim.stdout.readline().strip(), "ready")

        self.p.start()
        self.assertTrue(wait_for(self.p.windows), "the main window was not created")
        self.assertTrue(wait_for(self.p.tray_icon), "no tray icon")
        time.sleep(0.5)  # the icon is embedded again after the start in the tray

    def stop_sim(self):
        self.sim.stdin.close()
        try:
            self.sim.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.sim.kill()
            self.sim.wait()

    def shown(self):
        return bool(self.p.windows(visible_only=True))

    def bring_forward(self):
        icon = wait_for(self.p.tray_icon)
        run("xdotool", "mousemove", "--window", str(icon), "11", "11", "click", "1")
        # The window is listed once it is mapped again, which may take a moment.
        windows = wait_for(self.p.windows)
        self.assertTrue(windows, "no window came back from the tray")
        window = windows[0]
        self.assertTrue(wait_for(lambda: self.shown() and active_window() == window, timeout=5),
                        "the tray icon did not bring the window forward")
        time.sleep(0.3)
        return window

    def click_button(self, window, point):
        """Over the slot (the buttons come onto it), then a click on the button."""
        for x, y in (SLOT, point):
            run("xdotool", "mousemove", "--window", str(window), str(x), str(y))
            time.sleep(0.2)
        run("xdotool", "click", "1")

    def dialling_window(self):
        """The visible window titled exactly " Tarnwick Contacts" (the main
        window's title goes on with the clock)."""
        def find():
            for w in self.p.windows_named("Tarnwick", visible_only=True):
                if self.p.title(w) == " Tarnwick Contacts":
                    return w
            return None
        return wait_for(find, timeout=10)

    def test_dial_from_the_board_through_the_modem_then_into_the_tray(self):
        window = self.bring_forward()
        self.click_button(window, DIAL)
        dialling = self.dialling_window()
        self.assertTrue(dialling, "no dialling window")
        self.assertTrue(self.shown(), "the window went to the tray before the call was over")
        time.sleep(0.5)
        run("wmctrl", "-i", "-c", hex(dialling))

        call = b"ATV1Q0Z0\r\nATDT012345678;\r\nATDT012345678;\r\nATH\r"
        got = wait_for(lambda: os.path.exists(self.received)
                       and read_bytes(self.received).endswith(b"ATH\r")
                       and read_bytes(self.received), timeout=10)
        self.assertEqual(got, call)
        self.assertTrue(wait_for(lambda: not self.shown(), timeout=5),
                        "the window did not go to the tray after the call")
        self.assertIsNone(self.p.proc.poll())

    def test_email_from_the_board_through_the_launcher(self):
        window = self.bring_forward()
        self.click_button(window, EMAIL)
        self.assertTrue(wait_for(lambda: os.path.exists(self.opened), timeout=10),
                        "xdg-open was not started")
        self.assertEqual(read_bytes(self.opened), b"mailto:" + ADDRESS.encode() + b"\0")
        self.assertFalse(os.path.exists(os.path.join(self.p.private, "lnch.dat")))
        self.assertTrue(wait_for(lambda: not self.shown(), timeout=5),
                        "the window did not go to the tray after the mail was handed over")
        self.assertFalse(os.path.exists(self.received), "the modem was touched")


if __name__ == "__main__":
    unittest.main()
