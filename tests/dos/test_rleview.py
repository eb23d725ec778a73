"""RLEVIEW.COM in DOSBox: the header report on the screen while it waits for
the key, the run-time error line on standard output for a missing file
(named on the command line or typed at the prompt), and each page of a
decoded picture against the emulator's frame for it."""

import os
import re
import struct
import subprocess
import tempfile
import time
import unittest

import dosbox

DOS_DIR = VGAPC = None
ENTER = "1C0D"
TICKS_PER_SECOND = 18


def com(*names):
    return [os.path.join(DOS_DIR, n) for n in names]


def typed(text):
    """KEYS items for `text` typed character by character, then Enter."""
    return " ".join("%04X" % ord(c) for c in text) + " " + ENTER


def rle_tga(width, height, pixel):
    """A run-length true-colour TGA (type 10, 24 bits, bottom row first, as
    the descriptor 0 says): runs of equal pixels become run packets, the
    rest raw packets, none longer than 128 pixels or crossing a row."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0,
                         width, height, 24, 0)
    body = bytearray()
    for y in range(height - 1, -1, -1):
        row = [pixel(x, y) for x in range(width)]
        x = 0
        while x < width:
            n = 1
            while x + n < width and n < 128 and row[x + n] == row[x]:
                n += 1
            if n >= 2:
                r, g, b = row[x]
                body += bytes((0x80 | (n - 1), b, g, r))
            else:
                n = 1
                while (x + n < width and n < 128 and
                       (x + n + 1 >= width or row[x + n] != row[x + n + 1])):
                    n += 1
                body.append(n - 1)
                for r, g, b in row[x:x + n]:
                    body += bytes((b, g, r))
            x += n
    return header + bytes(body)


def picture(x, y):
    """Bands of runs on the left, a raw ramp on the right."""
    if x < 48:
        return ((x // 8) * 40, (y // 5) * 30, 200 - (x // 8) * 30)
    return ((x * 37 + y * 11) & 255, (y * 53) & 255, (x * 29) & 255)


W, H = 64, 40
FIXTURE = ("PIC.TGA", rle_tga(W, H, picture))
ERROR_LINE = re.compile(r"^Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})"
                        r"\.\r\n$")


class Report(unittest.TestCase):
    def test_report_on_screen_then_pictures_and_end(self):
        # The report stands on the screen while RLEVIEW waits: KEYS keeps a
        # copy of the screen from just before it types Enter; a second
        # Enter, well after the drawing, ends the show.
        r = dosbox.run([f"KEYS {2 * TICKS_PER_SECOND} SNAP {ENTER} "
                        f"+{3 * TICKS_PER_SECOND} {ENTER}",
                        "RLEVIEW.COM PIC.TGA", "KEYS DUMP SNAP.BIN",
                        "SCRDUMP SCREEN.BIN"],
                       com("KEYS.COM", "RLEVIEW.COM", "SCRDUMP.COM")
                       + [FIXTURE], timeout=60)
        self.addCleanup(r.cleanup)
        self.assertTrue(r.finished, r.describe())
        self.assertEqual(r.codes, [0, 0, 0, 0])
        rows = [l for l in dosbox.screen_text(r.data("SNAP.BIN")) if l]
        self.assertEqual(rows, [f"XSize, YSize :{W:6d}{H:6d}",
                                "Image Type   :    10",
                                "Bits/Pixel   :    24",
                                "Press Any Key To View Image."])
        dump = r.data("SCREEN.BIN")
        self.assertEqual((dump[4000], dump[4003]), (3, 0))  # mode, keys left


class RuntimeError002(unittest.TestCase):
    def check_error_line(self, r, out):
        self.assertTrue(r.finished, r.describe())
        m = ERROR_LINE.match(out or "")
        self.assertIsNotNone(m, repr(out))
        self.assertEqual(m.group(1), "002")
        # Counted from the image start: inside the program's first segment.
        size = os.path.getsize(com("RLEVIEW.COM")[0])
        self.assertEqual(m.group(2), "0000")
        self.assertLess(int(m.group(3), 16), size)

    def test_missing_file_on_the_command_line(self):
        r = dosbox.run(["RLEVIEW.COM NOFILE.TGA > OUT.TXT"],
                       com("RLEVIEW.COM"), timeout=30)
        self.addCleanup(r.cleanup)
        self.check_error_line(r, r.text("OUT.TXT"))
        self.assertEqual(r.codes, [2])

    def test_missing_file_typed_at_the_prompt(self):
        # NOFILE gets .TGA appended; the prompt goes to the screen, only
        # the error line to standard output.
        r = dosbox.run([f"KEYS {TICKS_PER_SECOND} {typed('NOFILE')}",
                        "RLEVIEW.COM > OUT.TXT"],
                       com("KEYS.COM", "RLEVIEW.COM"), timeout=30)
        self.addCleanup(r.cleanup)
        self.check_error_line(r, r.text("OUT.TXT"))
        self.assertEqual(r.codes, [0, 2])


def emulator_pages(testcase):
    """The two pages as vgapc shows them for the fixture: its last two
    frames, as 6-bit DAC values."""
    d = tempfile.TemporaryDirectory(prefix="rleview_frames_")
    testcase.addCleanup(d.cleanup)
    with open(os.path.join(d.name, FIXTURE[0]), "wb") as f:
        f.write(FIXTURE[1])
    frames = os.path.join(d.name, "frames")
    os.mkdir(frames)
    subprocess.run([VGAPC, "--frames", frames, "rleview", FIXTURE[0]],
                   check=True, capture_output=True, timeout=300, cwd=d.name)
    names = sorted(f for f in os.listdir(frames) if f.endswith(".png"))
    return [dosbox.load_capture(os.path.join(frames, f)) for f in names[-2:]]


@unittest.skipUnless(dosbox.Xvfb.available(), "needs Xvfb and xdotool")
class Pages(unittest.TestCase):
    def test_each_page_equals_the_emulators(self):
        if not VGAPC:
            self.skipTest("no vgapc given")
        pages = emulator_pages(self)
        self.assertNotEqual(pages[0], pages[1])
        seen, strays = [], []

        def shoot(proc, captures, drive):
            win = x.find_window()
            if win is None:
                return
            taken = set()

            def new_captures():
                x.key(win, "ctrl+F5")
                time.sleep(0.2)
                return dosbox.finished_captures(captures, taken)

            # Enter for "Press Any Key", again every 3 s until a page shows:
            # an Enter before the wait is discarded, one during the drawing
            # is thrown away. A capture's size cannot tell the text screen
            # from the picture (both come as 320 x 200 from load_capture).
            end = time.monotonic() + 20
            enter_at = time.monotonic()
            while time.monotonic() < end and proc.poll() is None:
                if not seen and time.monotonic() >= enter_at:
                    x.key(win, "Return")
                    enter_at = time.monotonic() + 3
                for f, pic in new_captures():
                    if pic in pages:
                        seen.append(pages.index(pic))
                    elif seen:  # after the picture was complete
                        strays.append(f)
                if len(seen) >= 6 and len(set(seen)) == 2:
                    break
            x.key(win, "space")

        with dosbox.Xvfb() as x:
            r = dosbox.run(["RLEVIEW.COM PIC.TGA"],
                           com("RLEVIEW.COM") + [FIXTURE], timeout=50,
                           display=x.display, while_running=shoot)
        self.addCleanup(r.cleanup)
        self.assertEqual(sorted(set(seen)), [0, 1], r.describe())
        self.assertEqual(strays, [])
        self.assertEqual(r.codes, [0], r.describe())


if __name__ == "__main__":
    DOS_DIR, VGAPC = dosbox.take_dos_dir_from_argv()
    unittest.main()
