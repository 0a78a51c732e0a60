"""The dialling window on a real X server with a window manager: DialNumber
on the Linux services (tw_dial_driver) against a simulated modem; the window
shows the number, closes at once from the window manager's close, and by
itself when its time is up."""
import os
import subprocess
import tempfile
import time
import unittest

from harness import run, wait_for

DRIVER = os.environ.get("TW_DIAL_DRIVER", "")


class DialWindow(unittest.TestCase):
    def setUp(self):
        if not DRIVER:
            self.skipTest("TW_DIAL_DRIVER names the dial driver")
        if not os.environ.get("DISPLAY"):
            self.skipTest("needs DISPLAY (see tests/desktop/session.sh)")
        self.out = tempfile.NamedTemporaryFile(prefix="tw-dial-", delete=False)
        self.addCleanup(os.unlink, self.out.name)
        self.proc = None
        self.addCleanup(self.stop)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)

    def start(self, *args):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        self.started = time.monotonic()
        self.proc = subprocess.Popen([DRIVER, *args], env=env, stdout=self.out,
                                     stderr=subprocess.DEVNULL)

    def said(self):
        """The driver's key=value lines, once it has ended."""
        self.proc.wait(timeout=30)
        with open(self.out.name) as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)

    def dialling_window(self):
        found = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--pid",
                                     str(self.proc.pid), "--name", "^ Tarnwick Contacts$",
                                     check=False).stdout.split())
        self.assertTrue(found, "no dialling window")
        return int(found[0])

    def test_closes_at_once_from_the_window_managers_close(self):
        self.start("--modems", "silent,ok", "--number", "12,34")
        window = self.dialling_window()
        info = run("xwininfo", "-id", str(window)).stdout
        size = {k.strip(): int(v) for k, v in (line.split(":", 1) for line in info.splitlines()
                                                  if line.strip().startswith(("Width", "Height")))}
        # 5820 x 684 twips at the server's scale (96 DPI: 388 x 46 pixels).
        self.assertAlmostEqual(size["Width"] / size["Height"], 5820 / 684, delta=0.5)
        run("wmctrl", "-i", "-c", hex(window))
        said = self.said()
        self.assertLess(time.monotonic() - self.started, 12, "the window waited out its time")
        self.assertEqual(said["close_requested"], "1")
        self.assertEqual(said["label"], "Dialing.....12,34")
        self.assertEqual(said["title"], " Tarnwick Contacts")
        self.assertEqual(said["received_com1"], r"ATV1Q0Z0\r\n")
        self.assertEqual(said["received_com2"],
                         r"ATV1Q0Z0\r\nATDT12,34;\r\nATDT12,34;\r\nATH\r")
        self.assertEqual(said["port_open_after"], "0")
        self.assertNotIn("message", said)

    def test_closes_by_itself_when_its_time_is_up(self):
        self.start("--modems", "ok", "--window-ms", "500")
        self.dialling_window()
        said = self.said()
        self.assertEqual(said["close_requested"], "0")
        self.assertEqual(said["received_com1"],
                         r"ATV1Q0Z0\r\nATDT5551234;\r\nATDT5551234;\r\nATH\r")
        self.assertEqual(said["port_open_after"], "0")


if __name__ == "__main__":
    unittest.main()
