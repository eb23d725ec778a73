"""HUEBLEND.COM in DOSBox: its messages on the text screen, exit code 0 on
every path, and the timer interrupt vector and rate as they were before it
ran. DOSBox does not show the 320 x 400 two-field screen as a VGA does, so
the picture itself is checked only on the emulated PC."""

import os
import re
import struct
import subprocess
import tempfile
import unittest

import dosbox

DOS_DIR = VGAPC = None
ENTER = "1C0D"


def com(*names):
    return [os.path.join(DOS_DIR, n) for n in names]


def tga(width, height, pixel):
    """An uncompressed 24-bit TGA, rows in file order as HUEBLEND draws them
    from the top; pixel(x, y) gives (r, g, b)."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0,
                         width, height, 24, 0x20)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            body += bytes((b, g, r))
    return header + bytes(body)


def pattern(x, y):
    return ((x * 7) & 255, (y * 13) & 255, ((x + y) * 5) & 255)


def census(width, height, pixel):
    """Distinct 4-bit-per-channel colours of a picture of at most 320 x 200,
    which HUEBLEND reads without halving."""
    return len({tuple(v >> 4 for v in pixel(x, y))
                for y in range(height) for x in range(width)})


class Messages(unittest.TestCase):
    def session(self, steps, extra_files=()):
        r = dosbox.run(steps, com("HUEBLEND.COM", "SCRDUMP.COM",
                                  "TIMERCHK.COM", "KEYS.COM")
                       + list(extra_files), timeout=60)
        self.addCleanup(r.cleanup)
        self.assertTrue(r.finished, r.describe())
        return r

    def test_wrong_argument_count_shows_usage(self):
        for args in ("", " ONE.TGA TWO.TGA"):
            with self.subTest(args=args):
                r = self.session(["HUEBLEND.COM" + args, "SCRDUMP S.BIN"])
                self.assertEqual(r.codes, [0, 0])
                rows = [l for l in dosbox.screen_text(r.data("S.BIN")) if l]
                self.assertTrue(rows[0].startswith("HUEBLEND.EXE" + " " * 42),
                                rows)
                self.assertEqual(len(rows[0]), 79)
                self.assertEqual(rows[1], "\u2500" * 79)
                self.assertEqual(rows[2],
                                 "Usage: HUEBLEND <unpacked Targafile.TGA>")
                self.assertEqual(len(rows), 3)

    def test_missing_file_after_mode_switch_timer_restored(self):
        r = self.session(["TIMERCHK S V8.BIN", "HUEBLEND.COM NoFile.tga",
                          "SCRDUMP S.BIN", "TIMERCHK C V8.BIN > T.TXT"])
        self.assertEqual(r.codes, [0, 0, 0, 0], r.text("T.TXT"))
        dump = r.data("S.BIN")
        rows = dosbox.screen_text(dump)
        # The mode switch cleared the screen: the message is at the top,
        # the cursor under the empty line after it.
        self.assertEqual(rows[:3], ["Could not open NoFile.tga.", "", ""])
        self.assertEqual((dump[4000], dump[4001], dump[4002]), (3, 0, 2))
        self.assertIn("vector 8 as before", r.text("T.TXT"))

    def test_picture_colour_count_keys_drained_timer_restored(self):
        w, h = 320, 100  # read directly, rows doubled
        pic = ("PIC.TGA", tga(w, h, pattern))
        r = self.session([f"KEYS 1 {ENTER} {ENTER}", "TIMERCHK S V8.BIN",
                          "HUEBLEND.COM PIC.TGA", "SCRDUMP S.BIN",
                          "TIMERCHK C V8.BIN > T.TXT"], [pic])
        self.assertEqual(r.codes, [0, 0, 0, 0, 0], r.text("T.TXT"))
        dump = r.data("S.BIN")
        rows = dosbox.screen_text(dump)
        want = census(w, h, pattern)
        self.assertEqual(rows[:2], [
            f"You have been looking at {want} different colors!", ""])
        self.assertEqual(dump[4003], 0, "keys left in the buffer")
        self.assertIn("vector 8 as before", r.text("T.TXT"))

    def test_halved_picture_counts_as_on_the_emulator(self):
        # 400 pixels wide: halved from 640 read, the file position moved
        # back between rows. Both machines run the same code on the same
        # file and must agree.
        if not VGAPC:
            self.skipTest("no vgapc given")
        pic = ("WIDE.TGA", tga(400, 120, pattern))
        with tempfile.TemporaryDirectory(prefix="hueblend_dos_") as d:
            with open(os.path.join(d, pic[0]), "wb") as f:
                f.write(pic[1])
            host = subprocess.run([VGAPC, "hueblend", pic[0]], cwd=d,
                                  capture_output=True, timeout=300)
        self.assertEqual(host.returncode, 0, host.stderr)
        m = re.search(rb"You have been looking at \d+ different colors!",
                      host.stdout)
        self.assertIsNotNone(m, host.stdout[-500:])
        r = self.session([f"KEYS 1 {ENTER}", "HUEBLEND.COM WIDE.TGA",
                          "SCRDUMP S.BIN"], [pic])
        self.assertEqual(r.codes, [0, 0, 0])
        self.assertEqual(dosbox.screen_text(r.data("S.BIN"))[0],
                         m.group(0).decode())


if __name__ == "__main__":
    DOS_DIR, VGAPC = dosbox.take_dos_dir_from_argv()
    unittest.main()
