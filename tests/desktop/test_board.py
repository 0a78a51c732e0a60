"""The board, the contact editor and the column heads, driven through the real
program with the mouse and the keyboard."""
import os
import struct
import time
import unittest

from harness import Program, run, wait_for

TPP = 15  # twips a pixel at 96 dots per inch
FRAME_LEFT = [36, 2736, 5436]


def slot_point(column, index):
    """The middle of a board slot, in pixels of the main window (96-DPI layout)."""
    shift = 15 * ((index + 3) // 5) - 30
    x = FRAME_LEFT[column - 1] + 36 + 1284
    y = 36 + 432 + 252 * index + shift + 120
    return x // TPP, y // TPP


def head_point(column):
    return (FRAME_LEFT[column - 1] + 36 + 1284) // TPP, (36 + 36 + 160) // TPP


def data_folder(p):
    location = p.settings()[-1]
    return p.common if location == 1 else p.private


def record(folder, group, slot):
    with open(os.path.join(folder, f"Group{group}.dat"), "rb") as f:
        f.seek(slot * 4784)
        return f.read(4784)


def text(rec, offset):
    return rec[offset:offset + 60].rstrip(b" ").decode("cp1252")


class Board(unittest.TestCase):
    def setUp(self):
        self.p = Program()
        self.addCleanup(self.p.cleanup)
        self.p.start()  # a first start: shown centred
        self.assertTrue(wait_for(lambda: self.p.windows(visible_only=True)))
        self.window = self.p.windows()[0]
        run("xdotool", "windowactivate", "--sync", str(self.window), check=False)
        time.sleep(0.3)
        self.folder = data_folder(self.p)

    def click(self, point, button="1"):
        x, y = point
        run("xdotool", "mousemove", "--window", str(self.window), str(x), str(y))
        time.sleep(0.1)
        run("xdotool", "click", button)

    def other_window(self):
        """A new visible window of the program: the dialog that opened."""
        def find():
            icon = self.p.tray_icon()
            for w in self.p.windows_named(None, visible_only=True):
                if w not in (self.window, icon):
                    return w
            return None
        return wait_for(find, timeout=5)

    def test_create_a_contact_and_drag_it_to_another_column(self):
        self.click(slot_point(1, 0))
        editor = self.other_window()
        self.assertTrue(editor, "the contact editor did not open")
        self.assertFalse(self.p.windows(visible_only=True), "the board stays visible")
        run("xdotool", "windowactivate", "--sync", str(editor), check=False)
        # The name box: 72, 4104 twips in the editor.
        run("xdotool", "mousemove", "--window", str(editor), str(1300 // TPP), str(4250 // TPP),
            "click", "1")
        run("xdotool", "type", "--delay", "20", "Ann Example")
        run("xdotool", "key", "Return")
        run("xdotool", "type", "--delay", "20", "555 1234x")  # the x is refused
        run("xdotool", "key", "Return")
        run("xdotool", "type", "--delay", "20", "ann@example.com")
        run("xdotool", "key", "Return")  # Enter in the email box saves and closes
        self.assertTrue(wait_for(lambda: self.p.windows(visible_only=True), timeout=5),
                        "the board did not come back")

        notes = os.path.join(self.folder, "Group0.0")
        rec = wait_for(lambda: record(self.folder, 0, 0)
                       if text(record(self.folder, 0, 0), 4) and os.path.exists(notes)
                       else None, timeout=5)
        self.assertTrue(rec, "the contact and its notes were not saved")
        self.assertEqual(text(rec, 4), "Ann Example")
        self.assertEqual(text(rec, 64), "555 1234")
        self.assertEqual(text(rec, 124), "ann@example.com")

        # Drag it with the left button into slot 5 of column 2.
        run("xdotool", "windowactivate", "--sync", str(self.window), check=False)
        time.sleep(0.5)
        sx, sy = slot_point(1, 0)
        tx, ty = slot_point(2, 5)
        run("xdotool", "mousemove", "--window", str(self.window), str(sx), str(sy))
        time.sleep(0.2)
        run("xdotool", "mousedown", "1")
        time.sleep(0.1)
        for step in range(1, 11):
            x = sx + (tx - sx) * step // 10
            y = sy + (ty - sy) * step // 10
            run("xdotool", "mousemove", "--window", str(self.window), str(x), str(y))
            time.sleep(0.05)
        time.sleep(0.2)
        run("xdotool", "mouseup", "1")
        # The target is written first and the source emptied last: wait for both.
        moved = wait_for(lambda: text(record(self.folder, 1, 5), 4) == "Ann Example"
                         and text(record(self.folder, 0, 0), 4) == "", timeout=5)
        self.assertTrue(moved, "the contact did not move to column 2")
        self.assertEqual(record(self.folder, 1, 5), rec)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Group0.0")))

    def test_name_a_group_from_its_head(self):
        self.click(head_point(2))
        dialog = self.other_window()
        self.assertTrue(dialog, "the group name dialog did not open")
        run("xdotool", "windowactivate", "--sync", str(dialog), check=False)
        run("xdotool", "key", "ctrl+a")
        run("xdotool", "type", "--delay", "20", "Family")
        run("xdotool", "key", "Return")
        def stored():
            with open(os.path.join(self.folder, "Groupnames.dat"), "rb") as f:
                f.seek(68)
                rec = f.read(68)
            return rec if rec[:6] == b"Family" else None
        rec = wait_for(stored, timeout=4)
        self.assertTrue(rec, "the name was not stored")
        self.assertEqual(rec[:60], b"Family".ljust(60))
        self.assertEqual(struct.unpack("<hhi", rec[60:]), (0, 0, 0x00FFFFFF))


if __name__ == "__main__":
    unittest.main()
