"""tel: links and --dial on the command line: the number reaches the copy that
runs already and is dialled through the modem (a simulated one on a
pseudo-terminal, linked as COM 1); a link that holds anything a modem must not
get is refused before it reaches a modem."""
import os
import resource
import signal
import socket
import subprocess
import threading
import time
import tty
import unittest

from harness import Program, run, wait_for


class Modem:
    """A modem on a pseudo-terminal: answers the reset with OK, keeps every byte."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.received = b""
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    @property
    def device(self):
        return os.ttyname(self.slave)

    def serve(self):
        answered = 0
        while self.running:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            with self.lock:
                self.received += data
                resets = self.received.count(b"ATV1Q0Z0\r\n")
            while answered < resets:
                os.write(self.master, b"OK\r\n")
                answered += 1

    def got(self):
        with self.lock:
            return self.received

    def close(self):
        self.running = False
        os.close(self.slave)
        os.close(self.master)


class TelLinks(unittest.TestCase):
    def setUp(self):
        self.p = Program()
        self.addCleanup(self.p.cleanup)
        self.modem = Modem()
        self.addCleanup(self.modem.close)
        self.p.write_settings(ModemPort=1)
        ports = os.path.join(self.p.private, "ports")
        os.makedirs(ports, exist_ok=True)
        os.symlink(self.modem.device, os.path.join(ports, "com1"))

    def call(self, *args):
        return subprocess.run([self.p.exe, *args], env=self.p.env(), capture_output=True,
                              text=True, timeout=30)

    def dialling_window(self):
        found = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--pid",
                                     str(self.p.proc.pid), "--name", "^ Tarnwick Contacts$",
                                     check=False).stdout.split(), timeout=10)
        self.assertTrue(found, "no dialling window")
        return int(found[0])

    def test_a_link_reaches_the_running_copy_and_dials_through_the_modem(self):
        self.p.start()
        sock = self.p.dial_socket
        self.assertTrue(wait_for(lambda: os.path.exists(sock)), "the running copy has no socket")

        started = time.monotonic()
        done = self.call("tel:+44%2020%207946%200000")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertLess(time.monotonic() - started, 10)
        dial = b"ATDT00442079460000;\r\n"
        self.assertTrue(wait_for(lambda: self.modem.got().count(dial) == 2),
                        f"the modem got {self.modem.got()!r}")
        window = self.dialling_window()
        run("wmctrl", "-i", "-c", hex(window))
        self.assertTrue(wait_for(lambda: self.modem.got().endswith(b"ATH\r")),
                        f"no hang-up: {self.modem.got()!r}")
        self.assertEqual(self.modem.got(), b"ATV1Q0Z0\r\n" + dial + dial + b"ATH\r")

        # Anything a modem must not get is refused here, before any copy sees it.
        before = self.modem.got()
        for bad in ["tel:0123%0D%0AATZ", "tel:1-800-FLOWERS", "callto:$(reboot)"]:
            refused = self.call(bad)
            self.assertEqual(refused.returncode, 2, bad)
            self.assertIn("cannot dial", refused.stderr, bad)
        refused = self.call("--dial", "12;ATH")
        self.assertEqual(refused.returncode, 2)
        time.sleep(0.5)
        self.assertEqual(self.modem.got(), before)

    def test_with_no_copy_running_the_link_starts_one_in_the_tray_that_dials(self):
        # The program this test starts is the one that takes the number.
        self.p.proc = subprocess.Popen([self.p.exe, "--dial", "(01) 234-567"], env=self.p.env(),
                                       cwd=self.p.root, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        dial = b"ATDT01234567;\r\n"
        self.assertTrue(wait_for(lambda: self.modem.got().count(dial) == 2),
                        f"the modem got {self.modem.got()!r}")
        run("wmctrl", "-i", "-c", hex(self.dialling_window()))
        self.assertTrue(wait_for(lambda: self.modem.got().endswith(b"ATH\r")))
        # It stays, waiting in the tray for the next number.
        self.assertTrue(wait_for(lambda: os.path.exists(self.p.dial_socket)))
        self.assertIsNone(self.p.proc.poll())

    def start_listening(self):
        self.p.start()
        self.assertTrue(wait_for(lambda: os.path.exists(self.p.dial_socket)),
                        "the running copy has no socket")

    def dial_and_hang_up(self, link, dial):
        done = self.call(link)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(wait_for(lambda: self.modem.got().count(dial) == 2),
                        f"the modem got {self.modem.got()!r}")
        run("wmctrl", "-i", "-c", hex(self.dialling_window()))
        self.assertTrue(wait_for(lambda: self.modem.got().endswith(b"ATH\r")),
                        f"no hang-up: {self.modem.got()!r}")

    def test_a_flood_of_connections_never_ends_the_listening(self):
        # The usual limit of open files; the flood opens more connections than that.
        before = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (1024, before[1]))
        try:
            self.start_listening()
        finally:
            resource.setrlimit(resource.RLIMIT_NOFILE, before)
        if before[0] < 1200:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(4096, before[1]), before[1]))
            self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, before)
        flood = []
        for _ in range(1100):
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.setblocking(False)
            try:
                s.connect(self.p.dial_socket)
                flood.append(s)
            except OSError:
                s.close()
                time.sleep(0.002)
        time.sleep(1)
        for s in flood:
            s.close()
        self.assertGreater(len(flood), 0)
        self.assertIsNone(self.p.proc.poll(), "the program ended")
        # The next link reaches it and is dialled.
        self.assertTrue(wait_for(lambda: os.path.exists(self.p.dial_socket), timeout=5),
                        "the socket is gone")
        self.dial_and_hang_up("tel:0123", b"ATDT0123;\r\n")

    def test_a_copy_that_does_not_answer_is_reported_and_never_dials_later(self):
        self.start_listening()
        os.kill(self.p.proc.pid, signal.SIGSTOP)
        try:
            started = time.monotonic()
            done = self.call("tel:0123")
            took = time.monotonic() - started
        finally:
            os.kill(self.p.proc.pid, signal.SIGCONT)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("did not take the number", done.stderr)
        self.assertLess(took, 20)
        # The number its user was told about is not dialled once the copy wakes up.
        time.sleep(2)
        self.assertNotIn(b"ATDT", self.modem.got())
        # It goes on taking numbers.
        self.dial_and_hang_up("--dial=0456", b"ATDT0456;\r\n")

    def test_a_socket_removed_under_the_copy_is_made_again(self):
        self.start_listening()
        os.unlink(self.p.dial_socket)
        self.assertTrue(wait_for(lambda: os.path.exists(self.p.dial_socket), timeout=5),
                        "the socket was not made again")
        self.dial_and_hang_up("tel:0789", b"ATDT0789;\r\n")


if __name__ == "__main__":
    unittest.main()
