"""The name search in the real program: typed into its panel, it finds a
contact in a group that no column shows and puts the mouse pointer on it."""
import os
import struct
import time
import unittest

from harness import Program, run, wait_for

TPP = 15  # twips a pixel at 96 dots per inch
FRAME_LEFT = [36, 2736, 5436]
RECORD = 4784


def record(name, number=""):
    """A contact record: white, name and number, everything else blank."""
    def field(text):
        return text.encode("cp1252").ljust(60, b" ")
    rec = struct.pack("<i", 0x00FFFFFF) + field(name) + field(number) + field("")
    rec += struct.pack("<25i", *([0x00FFFFFF] * 25)) + b" " * (3 * 25 * 60)
    assert len(rec) == RECORD
    return rec


def group_file(contacts):
    """A full group file from {slot: record}."""
    return b"".join(contacts.get(s, record("")) for s in range(30))


def slot_rect(column, index):
    """Slot `index` of `column` in pixels of the main window's inside (the
    96-DPI layout), as (left, top, right, bottom)."""
    shift = 15 * ((index + 3) // 5) - 30
    left = round(FRAME_LEFT[column - 1] / TPP) + round(36 / TPP)
    top = round(36 / TPP) + round((432 + 252 * index + shift) / TPP)
    return left, top, left + round(2568 / TPP), top + round(240 / TPP)


def client_origin(window):
    info = run("xwininfo", "-id", str(window)).stdout
    values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])


def pointer():
    out = run("xdotool", "getmouselocation", "--shell").stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"])


class Search(unittest.TestCase):
    def setUp(self):
        self.p = Program()
        self.addCleanup(self.p.cleanup)
        # Group 40 is shown in no column; the data go into both folders, as
        # the first start chooses the common data only for an administrator.
        data = group_file({7: record("Zebedee Quinn", "555 0199"), 9: record("Ann Lee")})
        for folder in (self.p.common, self.p.private):
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "Group40.dat"), "wb") as f:
                f.write(data)
        self.p.start()  # a first start: shown centred
        self.assertTrue(wait_for(lambda: self.p.windows(visible_only=True)))
        self.window = self.p.windows()[0]
        run("xdotool", "windowactivate", "--sync", str(self.window), check=False)
        time.sleep(0.3)

    def column3(self):
        return self.p.settings()[5]

    def other_window(self):
        def find():
            icon = self.p.tray_icon()
            for w in self.p.windows_named(None, visible_only=True):
                if w not in (self.window, icon):
                    return w
            return None
        return wait_for(find, timeout=5)

    def on_slot(self, column, index):
        """True when the pointer is on the slot, where the search puts it."""
        ox, oy = client_origin(self.window)
        x, y = pointer()
        left, top, right, bottom = slot_rect(column, index)
        return left <= x - ox < right and top <= y - oy < bottom

    def test_finds_a_contact_of_a_group_no_column_shows(self):
        self.assertEqual(self.column3(), 2)
        run("xdotool", "mousemove", "0", "0")
        # The space bar opens the panel, which takes the typing.
        run("xdotool", "key", "space")
        time.sleep(0.3)
        run("xdotool", "type", "--delay", "30", "ZEB")
        run("xdotool", "key", "Return")
        self.assertTrue(wait_for(lambda: self.on_slot(3, 7), timeout=5),
                        "the pointer did not land on the contact's slot")
        self.assertEqual(self.column3(), 40, "column 3 shows the group searched")
        # Where the search puts it: 1200 twips into the slot, 50 below its top.
        ox, oy = client_origin(self.window)
        self.assertEqual(pointer(), (ox + round((5436 + 36 + 1200) / TPP),
                                     oy + round((36 + 432 + 252 * 7 + 50) / TPP)))

        # Nothing more: "Search complete !", closed with Enter; column 3 is
        # back on its group. The Enter that closed the message starts nothing;
        # the next one finds the contact again.
        run("xdotool", "mousemove", "0", "0")
        run("xdotool", "key", "Return")
        box = self.other_window()
        self.assertTrue(box, "no message at the end of the search")
        run("xdotool", "windowactivate", "--sync", str(box), check=False)
        time.sleep(0.3)
        run("xdotool", "key", "Return")
        self.assertTrue(wait_for(lambda: self.column3() == 2, timeout=5))
        time.sleep(0.5)
        self.assertEqual(pointer(), (0, 0), "the Enter that closed the message searched")
        run("xdotool", "windowactivate", "--sync", str(self.window), check=False)
        time.sleep(0.3)
        run("xdotool", "key", "Return")
        self.assertTrue(wait_for(lambda: self.on_slot(3, 7), timeout=5),
                        "the search did not start again")
        self.assertEqual(self.column3(), 40)

        # Esc closes the panel and puts column 3 back.
        run("xdotool", "key", "Escape")
        self.assertTrue(wait_for(lambda: self.column3() == 2, timeout=5))

    def visible_named(self, pattern):
        found = run("xdotool", "search", "--onlyvisible", "--name", pattern,
                    check=False).stdout.split()
        return [int(w) for w in found]

    def test_esc_that_closes_a_dialog_leaves_the_search_alone(self):
        run("xdotool", "mousemove", "0", "0")
        run("xdotool", "key", "space")
        time.sleep(0.3)
        run("xdotool", "type", "--delay", "30", "ZEB")
        run("xdotool", "key", "Return")
        self.assertTrue(wait_for(lambda: self.on_slot(3, 7), timeout=5))
        self.assertEqual(self.column3(), 40)

        # The options dialog, from its button (the right-hand panel at 8172,
        # 36 twips, the button at 72, 5940 in it), closed with Esc.
        ox, oy = client_origin(self.window)
        run("xdotool", "mousemove", str(ox + (8172 + 72 + 300) // TPP),
            str(oy + (36 + 5940 + 180) // TPP), "click", "1")
        self.assertTrue(wait_for(lambda: self.visible_named("^ Options$"), timeout=5),
                        "the options dialog did not open")
        run("xdotool", "key", "Escape")
        self.assertTrue(wait_for(lambda: not self.visible_named("^ Options$"), timeout=5),
                        "Esc did not close the options")
        time.sleep(1.5)
        self.assertEqual(self.column3(), 40, "Esc of the options ended the search")

        # The contact editor, opened on the found contact, saved and closed
        # with Esc.
        x, y = pointer()
        run("xdotool", "windowactivate", "--sync", str(self.window), check=False)
        run("xdotool", "mousemove", str(x), str(y), "click", "1")
        editor = self.other_window()
        self.assertTrue(editor, "the contact editor did not open")
        time.sleep(0.5)
        run("xdotool", "key", "Escape")
        self.assertTrue(wait_for(lambda: self.p.windows(visible_only=True) and
                                 editor not in self.p.windows_named(None, visible_only=True),
                                 timeout=5), "Esc did not close the editor")
        time.sleep(1.5)
        self.assertEqual(self.column3(), 40, "Esc of the editor ended the search")

        # Esc in the main window itself still ends it.
        run("xdotool", "windowactivate", "--sync", str(self.window), check=False)
        time.sleep(0.3)
        run("xdotool", "key", "Escape")
        self.assertTrue(wait_for(lambda: self.column3() == 2, timeout=5))


if __name__ == "__main__":
    unittest.main()
