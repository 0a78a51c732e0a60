"""The built program starts on a real X server and keeps its files."""
import os
import struct
import unittest

from harness import Program, TITLE_RE, read_bytes, run, wait_for


def data_folder(p):
    """Where this account keeps the contacts: the common folder when the
    settings say so (an account that may write the system folder)."""
    with open(os.path.join(p.private, "Dial.ini"), "rb") as f:
        ini = f.read()
    location = struct.unpack_from("<h", ini, 34)[0]
    return p.common if location == 1 else p.private


class FirstStart(unittest.TestCase):
    def setUp(self):
        self.p = Program()
        self.addCleanup(self.p.cleanup)

    def test_creates_its_files_and_shows_the_board_centred(self):
        self.p.start()
        windows = wait_for(lambda: self.p.windows(visible_only=True))
        self.assertTrue(windows, "no visible main window")
        self.assertRegex(self.p.title(windows[0]), TITLE_RE)

        ini = read_bytes(os.path.join(self.p.private, "Dial.ini"))
        self.assertEqual(len(ini), 36)
        fields = struct.unpack("<ii14h", ini)
        location = fields[-1]
        expected = [0, 0, 0, 0, 1, 2] + [0] * 9 + [location]
        self.assertEqual(list(fields), expected)
        self.assertIn(location, (0, 1))

        folder = data_folder(self.p)
        names = read_bytes(os.path.join(folder, "Groupnames.dat"))
        self.assertEqual(names, (b" " * 60 + b"\0\0\0\0" + b"\xff\xff\xff\0") * 100)
        blank = b"\xff\xff\xff\0" + b" " * 180 + b"\xff\xff\xff\0" * 25 + b" " * 4500
        for g in range(3):
            data = read_bytes(os.path.join(folder, f"Group{g}.dat"))
            self.assertEqual(data, blank * 30, f"Group{g}.dat")
        self.assertFalse(os.path.exists(os.path.join(folder, "Group3.dat")))
        self.assertEqual(os.stat(self.p.private).st_mode & 0o777, 0o700)

        # Centred on the 1280 x 1024 screen (within the frame's size): the
        # outer corner, the inside's place less the frame's extents.
        info = run("xwininfo", "-id", str(windows[0])).stdout
        values = {k.strip(): v.strip() for k, v in (l.split(":", 1) for l in info.splitlines()
                                                    if ":" in l)}
        extents = run("xprop", "-id", str(windows[0]), "_NET_FRAME_EXTENTS").stdout
        left, _right, top, _bottom = (int(v) for v in extents.split("=")[1].split(","))
        x = int(values["Absolute upper-left X"]) - left
        y = int(values["Absolute upper-left Y"]) - top
        self.assertLess(abs(x - (1280 - 792) // 2), 16, (x, y))
        self.assertLess(abs(y - (1024 - 546) // 2), 40, (x, y))

    def test_reads_contacts_written_by_another_program(self):
        # A data folder made by hand before the first start.
        self.p.start()
        wait_for(lambda: self.p.windows(visible_only=True))
        folder = data_folder(self.p)
        self.p.stop()
        record = bytearray(b"\xff\xff\xff\0" + b" " * 180 + b"\xff\xff\xff\0" * 25 + b" " * 4500)
        record[0:4] = struct.pack("<i", 0x00C0FFC0)
        record[4:64] = b"Ann Example".ljust(60)
        with open(os.path.join(folder, "Group1.dat"), "r+b") as f:
            f.seek(4784 * 3)
            f.write(record)
        with open(os.path.join(folder, "Groupnames.dat"), "r+b") as f:
            f.seek(68 * 2)
            f.write(b"  Friends".ljust(60) + struct.pack("<hhi", 1, 1, 0x00FF8080))
        # A later start waits in the tray: hidden, but there.
        self.p.start()
        self.assertTrue(wait_for(lambda: self.p.windows()), "no main window at all")
        self.assertFalse(self.p.windows(visible_only=True), "a later start must start minimised")
        self.assertEqual(len(read_bytes(os.path.join(folder, "Group1.dat"))), 30 * 4784)


if __name__ == "__main__":
    unittest.main()
