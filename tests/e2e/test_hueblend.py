"""HUEBLEND end to end through vgapc.

Every expectation is worked out here from the picture file's bytes, without
the project's code: the reader (18-byte header, 48-byte chunks, halving,
doubling, row skips, short files), the ordered dither, the palette at
brightness 255 and the mixing of the two fields in linear light. Pictures
come from ImageMagick, and the odd files of the reader's edge cases from
this script.

Run: python3 test_hueblend.py PATH_TO_VGAPC
"""

import os
import random
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

from vgapc_harness import decode, encode, to_8bit

VGAPC = None
HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "samples", "logo.tga")

W, H = 320, 400
COUNT_RE = re.compile(r"You have been looking at (\d+) different colors!")


# --- What the screen must show ---

def read_picture(data):
    """Screen colours (8-bit, before dithering; None where nothing is drawn)
    and the census set, as the reader produces them from the file `data`.
    File positions follow DOS: 32 bits that wrap, nothing read at or beyond
    the end."""
    chunk = bytearray(48)
    pos = 0

    def read(n):
        nonlocal pos
        got = data[pos:pos + n] if pos < len(data) else b""
        chunk[:len(got)] = got
        pos += len(got)

    read(18)
    width = chunk[12] | chunk[13] << 8
    height = chunk[14] | chunk[15] << 8
    halving = width > 320
    rows = min(height, 400)
    doubled = height <= 200
    skip = width * 3 - (1920 if halving else 960)

    screen = [[None] * W for _ in range(H)]
    census = set()

    def draw(x, r, red, green, blue):
        for y in ((2 * r, 2 * r + 1) if doubled else (r,)):
            screen[y][x] = (red, green, blue)
        census.add((red >> 4) * 256 + (green >> 4) * 16 + (blue >> 4))

    for r in range(rows):
        if halving:
            for k in range(40):
                read(48)
                for j in range(8):
                    a, b = chunk[6 * j:6 * j + 3], chunk[6 * j + 3:6 * j + 6]
                    draw(8 * k + j, r, (a[2] + b[2]) >> 1, (a[1] + b[1]) >> 1,
                         (a[0] + b[0]) >> 1)
        else:
            for k in range(20):
                read(48)
                for j in range(16):
                    p = chunk[3 * j:3 * j + 3]
                    draw(16 * k + j, r, p[2], p[1], p[0])
        if skip:
            pos = (pos + skip) % (1 << 32)
    return screen, census


def dithered_levels(x, y, red, green, blue):
    """4-bit levels: the upper half of a level rounds up where the phase
    fits, red on phase 0 and green and blue on phase 1."""
    phase = ((x + y) ^ (x >> 2) ^ (y >> 3)) & 1

    def level(v, fits):
        up = (v & 8) and fits and v < 240
        return (v >> 4) + (1 if up else 0)

    return level(red, phase == 0), level(green, phase == 1), level(blue,
                                                                   phase == 1)


def at_full_brightness(v6):
    return v6 * 255 >> 8  # level 255 scales by 255 / 256


# One frame shows the red-blue entry, the next the green one: each channel
# mixes its value with black.
MIX_WITH_BLACK = [encode(decode(to_8bit(at_full_brightness(v))) / 2)
                  for v in range(64)]


def perceived(screen):
    out = []
    for y in range(H):
        for x in range(W):
            c = screen[y][x]
            if c is None:
                out.append((0, 0, 0))  # entry 0 in both fields
                continue
            r, g, b = dithered_levels(x, y, *c)
            blue6 = 0 if b <= 1 else 4 * b  # levels 0 and 1 share a group
            out.append((MIX_WITH_BLACK[4 * r], MIX_WITH_BLACK[4 * g],
                        MIX_WITH_BLACK[blue6]))
    return out


# --- Files ---

def tga_header(width, height):
    h = bytearray(18)
    h[2] = 2
    h[12:14] = width.to_bytes(2, "little")
    h[14:16] = height.to_bytes(2, "little")
    h[16] = 24
    h[17] = 0x20
    return bytes(h)


def noise(n, seed):
    return random.Random(seed).randbytes(n)


def run(args, cwd, timeout=300):
    return subprocess.run([VGAPC] + args, cwd=cwd, capture_output=True,
                          text=True, timeout=timeout)


class HueblendTest(unittest.TestCase):
    def setUp(self):
        d = tempfile.TemporaryDirectory(prefix="hueblend_e2e_")
        self.addCleanup(d.cleanup)
        self.dir = d.name

    def show(self, name):
        """Runs HUEBLEND on `name` headless; returns the colour count it
        printed and the perceived picture's pixels."""
        p = run(["--png", "out.png", "hueblend", name], self.dir)
        self.assertEqual(p.returncode, 0, p.stderr)
        counts = COUNT_RE.findall(p.stdout)
        self.assertEqual(len(counts), 1, p.stdout)
        with Image.open(os.path.join(self.dir, "out.png")) as im:
            self.assertEqual(im.size, (W, H))
            pixels = list(im.convert("RGB").getdata())
        return int(counts[0]), pixels

    def check_picture(self, path, name="PIC.TGA"):
        with open(path, "rb") as f:
            data = f.read()
        screen, census = read_picture(data)
        count, pixels = self.show(name)
        self.assertEqual(count, len(census))
        want = perceived(screen)
        wrong = [i for i in range(W * H) if pixels[i] != want[i]]
        if wrong:
            i = wrong[0]
            self.fail("%d pixels differ; first at (%d, %d): %s, want %s" %
                      (len(wrong), i % W, i // W, pixels[i], want[i]))

    def test_imagemagick_pictures(self):
        cases = [
            ("640 x 400", "640x400", "plasma:red-blue", 11),
            ("320 x 200 or less", "200x120", "plasma:", 5),
            ("wider than 640", "800x300", "plasma:yellow-navy", 3),
            ("narrower than 320, taller than 400", "250x450", "plasma:", 7),
        ]
        for what, size, source, seed in cases:
            with self.subTest(what):
                path = os.path.join(self.dir, "PIC.TGA")
                subprocess.run(["convert", "-size", size, "-seed", str(seed),
                                source, "-type", "TrueColor", "-depth", "8",
                                "-compress", "None", "tga:" + path],
                               check=True)
                self.check_picture(path)

    def test_reader_cases(self):
        def rows_of(width, height):
            return tga_header(width, height) + noise(width * height * 3,
                                                     width + height)

        cases = [
            ("width 320: direct, no move", rows_of(320, 150)),
            ("width 321: halving, 957 back", rows_of(321, 150)),
            ("width 640: every pixel once", rows_of(640, 250)),
            ("width 1024: 1152 forward", rows_of(1024, 60)),
            ("width 100: next rows on the right", rows_of(100, 450)),
            ("width 0: one row for all", tga_header(0, 300) + noise(960, 1)),
            ("height 200: doubled", rows_of(320, 200)),
            ("height 201: not doubled", rows_of(320, 201)),
            ("height 480: 400 rows read", rows_of(320, 480)),
            ("height 0: nothing drawn", tga_header(640, 0) + noise(3000, 2)),
            ("14 bytes: height reads 0", tga_header(320, 100)[:14]),
            ("header only", tga_header(320, 100)),
            ("ends early", tga_header(640, 400) + noise(100000, 3)),
            ("ends early, rows read back",
             tga_header(100, 300) + noise(100 * 50 * 3, 4)),
            ("a move before the start", tga_header(0, 50) + noise(100, 5)),
        ]
        for what, data in cases:
            with self.subTest(what):
                path = os.path.join(self.dir, "PIC.TGA")
                with open(path, "wb") as f:
                    f.write(data)
                self.check_picture(path)

    def test_sample_picture(self):
        with open(SAMPLE, "rb") as f:
            data = f.read()
        # 640 x 400, 24 bits, uncompressed, no image ID, top row first.
        self.assertEqual(data[0], 0)
        self.assertEqual(data[2], 2)
        self.assertEqual(data[12:16], bytes([0x80, 0x02, 0x90, 0x01]))
        self.assertEqual(data[16], 24)
        self.assertEqual(data[17] & 0x20, 0x20)
        self.assertEqual(len(data), 18 + 640 * 400 * 3)
        with Image.open(SAMPLE) as im:
            top = [im.convert("RGB").getpixel((x, 0)) for x in range(640)]
        self.assertEqual(top, [tuple(data[18 + 3 * x:21 + 3 * x][::-1])
                               for x in range(640)])
        self.check_picture(SAMPLE, os.path.relpath(SAMPLE, self.dir))


class MessagesTest(unittest.TestCase):
    def setUp(self):
        d = tempfile.TemporaryDirectory(prefix="hueblend_e2e_")
        self.addCleanup(d.cleanup)
        self.dir = d.name

    def lines(self, args, adapter="vga"):
        p = run(["--adapter", adapter, "hueblend"] + args, self.dir)
        self.assertEqual(p.returncode, 0, p.stderr)
        return p.stdout.split("\n")

    def test_usage_on_a_wrong_argument_count(self):
        for args in ([], ["A.TGA", "B.TGA"], ["A", "B", "C"]):
            with self.subTest(args=args):
                lines = self.lines(args)
                i = next(i for i, l in enumerate(lines)
                         if l.startswith("HUEBLEND.EXE"))
                banner = lines[i]
                self.assertEqual(len(banner), 79)
                self.assertEqual(banner[12:54], " " * 42)
                notice = banner[54:]
                self.assertEqual(len(notice), 25)
                self.assertEqual(notice, notice.strip())
                self.assertEqual(lines[i - 1], "")  # the leading "\r\n"
                self.assertEqual(lines[i + 1], "\u2500" * 79)
                self.assertEqual(lines[i + 2], "")
                self.assertEqual(lines[i + 3],
                                 "Usage: HUEBLEND <unpacked Targafile.TGA>")
                self.assertFalse(COUNT_RE.search("\n".join(lines)))

    def test_no_vga(self):
        for adapter in ("ega", "cga", "mda"):
            with self.subTest(adapter=adapter):
                lines = self.lines(["A.TGA"], adapter)
                self.assertIn(
                    "Sorry, but you need a VGA card to run this program.",
                    lines)
                self.assertNotIn("Could not open A.TGA.", lines)

    def test_file_that_does_not_open(self):
        os.mkdir(os.path.join(self.dir, "sub"))
        for name in ("NoSuch.Tga", "sub\\Missing.TGA", "nodir\\x.tga"):
            with self.subTest(name=name):
                lines = self.lines([name])
                i = lines.index("Could not open %s." % name)
                self.assertEqual(lines[i + 1], "")
                self.assertFalse(COUNT_RE.search("\n".join(lines)))

    def test_control_codes_in_a_name_reach_the_terminal_as_glyphs(self):
        p = run(["hueblend", "A\x1b[2J\x07.TGA"], self.dir)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertNotIn("\x1b", p.stdout)
        self.assertNotIn("\x07", p.stdout)
        self.assertIn("Could not open A\u2190[2J\u2022.TGA.", p.stdout)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH_TO_VGAPC" % sys.argv[0])
    VGAPC = os.path.abspath(sys.argv.pop(1))
    unittest.main()
