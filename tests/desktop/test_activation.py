"""The program in the background on a real desktop: the activation key, the
tray icon, a second start, the close box, the window position and the
screen-edge button."""
import os
import subprocess
import time
import unittest

from harness import Program, Witness, active_window, run, wait_for

WIDTH, HEIGHT = 1280, 1024


class Background(unittest.TestCase):
    def setUp(self):
        self.p = Program()
        self.addCleanup(self.p.cleanup)

    def start_hidden(self, **settings):
        """A later start: the window waits hidden, the tray icon is there."""
        self.p.write_settings(**settings)
        self.p.start()
        self.assertTrue(wait_for(self.p.windows), "the main window was not created")
        self.assertTrue(wait_for(self.p.tray_icon), "no tray icon")
        time.sleep(0.5)  # the icon is embedded again after the start in the tray
        self.assertFalse(self.p.windows(visible_only=True))

    def main_window(self):
        return self.p.windows()[0]

    def shown_and_active(self):
        return bool(self.p.windows(visible_only=True)) and active_window() == self.main_window()

    def hidden(self):
        return not self.p.windows(visible_only=True)

    def witness(self):
        w = Witness()
        self.addCleanup(w.close)
        self.assertTrue(w.activate(), "the witness window did not take the focus")
        return w

    def test_function_key_brings_the_window_forward_and_is_never_seen_elsewhere(self):
        self.start_hidden(FunctionKey=5)
        w = self.witness()
        run("xdotool", "key", "F6")
        self.assertTrue(wait_for(lambda: w.saw("F6"), timeout=3), "the witness gets other keys")

        run("xdotool", "key", "F5")
        self.assertTrue(wait_for(self.shown_and_active, timeout=5), "F5 did not activate")
        # NumLock on: still the program's key, and it brings the window forward
        # again from the other application.
        self.assertTrue(w.activate())
        run("xdotool", "key", "Num_Lock")
        run("xdotool", "key", "F5")
        shown = wait_for(self.shown_and_active, timeout=5)
        run("xdotool", "key", "Num_Lock")
        self.assertTrue(shown, "F5 with NumLock on did not activate")
        self.assertFalse(w.saw("F5"), "the other application saw the activation key")

        # Pressed while the window is in front: back into the tray.
        run("xdotool", "key", "F5")
        self.assertTrue(wait_for(self.hidden, timeout=5), "F5 in front did not minimise")

    def test_tray_left_click_toggles_and_close_ends_the_program(self):
        self.start_hidden()
        icon = self.p.tray_icon()
        run("xdotool", "mousemove", "--window", str(icon), "11", "11", "click", "1")
        self.assertTrue(wait_for(self.shown_and_active, timeout=5), "left click did not restore")
        icon = wait_for(self.p.tray_icon)
        run("xdotool", "mousemove", "--window", str(icon), "11", "11", "click", "1")
        self.assertTrue(wait_for(self.hidden, timeout=5), "left click in front did not minimise")

        # Right click: "Close" and "Cancel"; Cancel changes nothing.
        icon = wait_for(self.p.tray_icon)
        run("xdotool", "mousemove", "--window", str(icon), "11", "11", "click", "3")
        time.sleep(0.5)
        run("xdotool", "key", "Escape")
        time.sleep(1.5)
        self.assertIsNone(self.p.proc.poll(), "Cancel ended the program")

        icon = wait_for(self.p.tray_icon)
        run("xdotool", "mousemove", "--window", str(icon), "11", "11", "click", "3")
        time.sleep(0.5)
        run("xdotool", "key", "Down", "Return")  # the first item, "Close"
        self.assertTrue(wait_for(lambda: self.p.proc.poll() is not None, timeout=3),
                        "Close did not end the program within a second or two")
        self.assertEqual(self.p.proc.returncode, 0)

    def test_second_start_brings_the_first_forward_and_ends(self):
        self.start_hidden()
        first = self.p.proc
        second = subprocess.Popen([self.p.exe], env=self.p.env(), cwd=self.p.root,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(second.wait(timeout=10), 0)
        finally:
            if second.poll() is None:
                second.kill()
        self.assertTrue(wait_for(self.shown_and_active, timeout=5), "the first copy stayed hidden")
        self.assertIsNone(first.poll())

    def test_close_box_hides_and_moving_saves_the_position(self):
        self.p.start()  # a first start: shown
        self.assertTrue(wait_for(lambda: self.p.windows(visible_only=True)))
        window = self.main_window()
        run("xdotool", "windowmove", "--sync", str(window), "300", "200")
        def saved():
            top, left = self.p.settings()[:2]
            return (top, left) if (top, left) != (0, 0) and abs(left - 300 * 15) <= 150 else None
        position = wait_for(saved, timeout=4)
        self.assertTrue(position, f"position not saved: {self.p.settings()[:2]}")
        # The close box only hides the window into the tray.
        run("wmctrl", "-i", "-c", hex(window))
        self.assertTrue(wait_for(self.hidden, timeout=5))
        time.sleep(1)
        self.assertIsNone(self.p.proc.poll())
        self.assertTrue(self.p.tray_icon())

    def frame_origin(self, window):
        """The window's outer top-left on the screen, frame included, as the
        desktop shows it (the client's place less the frame's extents)."""
        info = run("xwininfo", "-id", str(window)).stdout
        values = {k.strip(): v.strip() for k, v in (l.split(":", 1) for l in info.splitlines()
                                                    if ":" in l)}
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        extents = run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS").stdout
        self.assertIn("=", extents, "the window manager gave no frame extents")
        left, _right, top, _bottom = (int(v) for v in extents.split("=")[1].split(","))
        return x - left, y - top

    def test_the_window_stays_where_it_was_left_over_three_starts(self):
        # Stored: top 1500, left 3000 twips, 100 and 200 pixels at 15 twips a
        # pixel; the outer frame's corner, as the clock saves it.
        self.p.write_settings(WindowTop=1500, WindowLeft=3000, FunctionKey=5)
        places = []
        for start in range(3):
            self.p.start()
            self.assertTrue(wait_for(self.p.windows), "the main window was not created")
            self.assertTrue(wait_for(self.p.tray_icon), "no tray icon")
            time.sleep(0.5)
            run("xdotool", "key", "F5")
            self.assertTrue(wait_for(self.shown_and_active, timeout=5), f"start {start}: hidden")
            time.sleep(2.5)  # the clock saves a moved window within a second
            places.append((self.frame_origin(self.main_window()), self.p.settings()[:2]))
            # Into the tray and back: still where it was.
            run("xdotool", "key", "F5")
            self.assertTrue(wait_for(self.hidden, timeout=5), f"start {start}: not hidden")
            run("xdotool", "key", "F5")
            self.assertTrue(wait_for(self.shown_and_active, timeout=5), f"start {start}: hidden")
            time.sleep(2.5)
            places.append((self.frame_origin(self.main_window()), self.p.settings()[:2]))
            self.p.stop()
        for frame, saved in places:
            self.assertEqual(saved, (1500, 3000), places)
            self.assertLessEqual(abs(frame[0] - 200), 1, places)
            self.assertLessEqual(abs(frame[1] - 100), 1, places)

    def test_edge_button_appears_restores_and_goes(self):
        self.start_hidden(EdgeTop=1)
        self.witness()
        def edge():
            """The program's visible windows of the edge button's size (70 x 22)."""
            found = []
            for w in self.p.windows_named(None, visible_only=True):
                info = run("xwininfo", "-id", str(w), check=False).stdout
                if "Width: 70" in info and "Height: 22" in info:
                    found.append(w)
            return found
        run("xdotool", "mousemove", str(WIDTH // 2), "0")
        buttons = wait_for(edge, timeout=4)
        self.assertTrue(buttons, "no edge button at the top edge")
        geo = run("xdotool", "getwindowgeometry", str(buttons[0])).stdout
        self.assertIn("Position: ", geo)
        x, y = (int(v) for v in geo.split("Position: ")[1].split()[0].split(","))
        self.assertEqual(y, 0, geo)
        self.assertLess(abs(x + 35 - WIDTH // 2), 3, geo)  # centred on the pointer
        # Away by more than 100 twips: gone.
        run("xdotool", "mousemove", str(WIDTH // 2), "200")
        self.assertTrue(wait_for(lambda: not edge(), timeout=3), "the edge button stayed")
        # Back to the edge and click: the window is restored.
        run("xdotool", "mousemove", str(WIDTH // 2), "0")
        self.assertTrue(wait_for(edge, timeout=4))
        run("xdotool", "mousemove", str(WIDTH // 2), "5", "click", "1")
        self.assertTrue(wait_for(lambda: self.p.windows(visible_only=True), timeout=5))
        self.assertTrue(wait_for(lambda: not edge(), timeout=3))


if __name__ == "__main__":
    unittest.main()


def client_origin(window):
    """The window's client area on the screen (xdotool would add the frame twice)."""
    info = run("xwininfo", "-id", str(window)).stdout
    values = {k.strip(): v.strip() for k, v in (l.split(":", 1) for l in info.splitlines()
                                                if ":" in l)}
    return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])


class ActivationKeyFromTheOptions(unittest.TestCase):
    def setUp(self):
        self.p = Program()
        self.addCleanup(self.p.cleanup)

    def test_the_key_chosen_in_the_options_takes_over_at_once(self):
        # A first start shows the window; F5 is the key of the settings.
        self.p.write_settings(FunctionKey=5)
        self.p.start()
        self.assertTrue(wait_for(self.p.windows), "the main window was not created")
        main = self.p.windows()[0]
        run("xdotool", "key", "F5")  # bring it forward
        wait_for(lambda: self.p.windows(visible_only=True))
        wait_for(lambda: active_window() == main, timeout=5)
        # The Options button: the right-hand panel at 8172, 36 twips, the
        # button at 72, 5940 in it (15 twips a pixel on this server).
        x, y = client_origin(main)
        run("xdotool", "mousemove", str(x + (8172 + 72 + 300) // 15),
            str(y + (36 + 5940 + 180) // 15), "click", "1")
        found = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name",
                                     "^ Options$", check=False).stdout.split(), timeout=5)
        self.assertTrue(found, "the options dialog did not open")
        dialog = int(found[0])
        dx, dy = client_origin(dialog)
        # F7: the function-key frame at 132, 996; F7's button at 2580, 300 in it.
        run("xdotool", "mousemove", str(dx + (132 + 2580 + 150) // 15),
            str(dy + (996 + 300 + 160) // 15), "click", "1")
        self.assertTrue(wait_for(lambda: self.p.settings()[8] == 7, timeout=5),
                        "F7 was not stored")
        run("wmctrl", "-i", "-c", hex(dialog))
        self.assertTrue(wait_for(lambda: not run("xdotool", "search", "--onlyvisible", "--name",
                                                 "^ Options$", check=False).stdout.split()))
        # Into the tray, then another application in front.
        run("xdotool", "key", "F7")
        self.assertTrue(wait_for(lambda: not self.p.windows(visible_only=True), timeout=5))
        w = Witness()
        self.addCleanup(w.close)
        self.assertTrue(w.activate())
        run("xdotool", "key", "F5")
        self.assertTrue(wait_for(lambda: w.saw("F5"), timeout=3),
                        "F5 was still taken after the change")
        self.assertFalse(self.p.windows(visible_only=True))
        run("xdotool", "key", "F7")
        self.assertTrue(wait_for(lambda: active_window() == main, timeout=5),
                        "F7 did not bring the program forward")
        self.assertFalse(w.saw("F7"))
