"""COLCHART.COM in DOSBox: the end after a key, the text mode and the key
buffer it leaves, and each page of the chart against the emulator's frame
for it."""

import os
import subprocess
import tempfile
import time
import unittest

import dosbox

DOS_DIR = VGAPC = None

ENTER = "1C0D"
F1 = "3B00"  # an extended key: 0, then its scan code


def com(*names):
    return [os.path.join(DOS_DIR, n) for n in names]


def emulator_pages(testcase):
    """The two pages as vgapc shows them: its last two frames, as 6-bit
    DAC values."""
    from PIL import Image
    d = tempfile.TemporaryDirectory(prefix="colchart_frames_")
    testcase.addCleanup(d.cleanup)
    subprocess.run([VGAPC, "--frames", d.name, "colchart"], check=True,
                   capture_output=True, timeout=300)
    frames = sorted(f for f in os.listdir(d.name) if f.endswith(".png"))
    pages = []
    for f in frames[-2:]:
        pages.append(dosbox.load_capture(os.path.join(d.name, f)))
    return pages


class Run(unittest.TestCase):
    def test_key_ends_it_with_0_in_text_mode(self):
        # Enter and an extended key typed ahead: both drained, none left.
        r = dosbox.run([f"KEYS 18 {ENTER} {F1}", "COLCHART.COM",
                        "SCRDUMP SCREEN.BIN"],
                       com("KEYS.COM", "COLCHART.COM", "SCRDUMP.COM"),
                       timeout=30)
        self.addCleanup(r.cleanup)
        self.assertTrue(r.finished, r.describe())
        self.assertEqual(r.codes, [0, 0, 0])
        dump = r.data("SCREEN.BIN")
        mode, keys_left = dump[4000], dump[4003]
        self.assertEqual(mode, 3)
        self.assertEqual(keys_left, 0)
        self.assertEqual([l for l in dosbox.screen_text(dump) if l], [])

    def test_ctrl_break_ends_it_with_255_in_text_mode(self):
        r = dosbox.run(["KEYS 18 BREAK", "COLCHART.COM", "SCRDUMP SCREEN.BIN"],
                       com("KEYS.COM", "COLCHART.COM", "SCRDUMP.COM"),
                       timeout=30)
        self.addCleanup(r.cleanup)
        self.assertTrue(r.finished, r.describe())
        self.assertEqual(r.codes, [0, 255, 0])
        dump = r.data("SCREEN.BIN")
        self.assertEqual((dump[4000], dump[4003]), (3, 0))  # mode, keys left


@unittest.skipUnless(dosbox.Xvfb.available(), "needs Xvfb and xdotool")
class Pages(unittest.TestCase):
    def test_each_page_equals_the_emulators(self):
        if not VGAPC:
            self.skipTest("no vgapc given")
        pages = emulator_pages(self)
        self.assertNotEqual(pages[0], pages[1])
        seen = []  # page number of every capture after the chart was done
        strays = []

        def shoot(proc, captures, drive):
            win = x.find_window()
            if win is None:
                return
            taken = set()
            end = time.monotonic() + 20
            while time.monotonic() < end and proc.poll() is None:
                x.key(win, "ctrl+F5")
                time.sleep(0.2)
                for f, pic in dosbox.finished_captures(captures, taken):
                    if pic in pages:
                        seen.append(pages.index(pic))
                    elif seen:  # after the chart was complete
                        strays.append(f)
                if len(seen) >= 6 and len(set(seen)) == 2:
                    break
            x.key(win, "space")

        with dosbox.Xvfb() as x:
            r = dosbox.run(["COLCHART.COM"], com("COLCHART.COM"),
                           timeout=40, display=x.display,
                           while_running=shoot)
        self.addCleanup(r.cleanup)
        self.assertEqual(sorted(set(seen)), [0, 1], r.describe())
        self.assertEqual(strays, [])
        self.assertEqual(r.codes, [0], r.describe())


if __name__ == "__main__":
    DOS_DIR, VGAPC = dosbox.take_dos_dir_from_argv()
    unittest.main()
