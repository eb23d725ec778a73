"""Decoding a person's pictures, end to end through `vgapc prepare` and
`--report`: the pixel limit read from the header, the JPEG decoder's own
shrinking against a full decode, damaged files said in one line of our own,
and CMYK. Peak memory comes from GNU time.

The pictures are made at test time from scikit-image's astronaut photo,
enlarged with Pillow where a large one is needed; the headers that claim a
huge size are written byte by byte.

Run: python3 test_prepare_decoding.py PATH_TO_VGAPC
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

import numpy as np
from PIL import Image
from skimage.color import deltaE_ciede2000, rgb2lab

VGAPC = None
GNU_TIME = "/usr/bin/time"
PHOTO = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"


def run(*args, timeout=120):
    return subprocess.run([VGAPC] + list(args), capture_output=True,
                          text=True, timeout=timeout)


def measured(*args):
    """A run of vgapc with its wall seconds and peak resident MB."""
    with tempfile.NamedTemporaryFile(prefix="vgapc_time_") as report:
        start = time.monotonic()
        r = subprocess.run([GNU_TIME, "-f", "%M", "-o", report.name, VGAPC]
                           + list(args), capture_output=True, text=True,
                           timeout=120)
        wall = time.monotonic() - start
        with open(report.name) as f:
            peak = int(f.read().split()[-1]) / 1024
    return r, wall, peak


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pixels(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)


def rmse(a, b):
    return float(np.sqrt(np.mean((a - b) ** 2)) / 255)


def mean_de(a, b):
    return float(np.mean(deltaE_ciede2000(rgb2lab(a / 255), rgb2lab(b / 255))))


def claiming(jpeg, width, height):
    """`jpeg` with its frame header saying width x height."""
    i = jpeg.index(b"\xff\xc0")
    return (jpeg[:i + 5] + struct.pack(">HH", height, width) + jpeg[i + 9:])


def png_claiming(width, height):
    """A PNG header of width x height with a few bytes of image data."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))


class Decoding(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="vgapc_decoding_")
        cls.photo = Image.open(PHOTO).convert("RGB")
        cls.jpg = cls.path("photo.jpg")
        cls.photo.save(cls.jpg, quality=92)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    @classmethod
    def path(cls, name):
        return os.path.join(cls.tmp.name, name)

    def prepared(self, program, src, *options, damage=None):
        # The decoding is what is judged here: the program's own rounding of
        # the fitted picture, which follows its pixels one by one.
        out = self.path("%s_%s.tga" % (program, os.path.basename(src)))
        r = run("prepare", "--halftone", "none", *options, program, src, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        if damage is None:
            self.assertEqual(r.stderr, "")
        return out, r

    def test_a_size_over_the_limit_is_refused_from_the_header(self):
        small = read(self.jpg)
        truncated = claiming(small, 20000, 20000)[:678]
        cases = [
            ("huge.png", png_claiming(60000, 60000), "60000 x 60000",
             "3600 megapixels"),
            ("huge.jpg", claiming(small, 65500, 65500), "65500 x 65500",
             "4290 megapixels"),
            ("cut.jpg", truncated, "20000 x 20000", "400 megapixels"),
        ]
        out = self.path("refused.tga")
        for name, data, size, megapixels in cases:
            with self.subTest(name=name):
                src = self.path(name)
                with open(src, "wb") as f:
                    f.write(data)
                r, wall, peak = measured("prepare", "hueblend", src, out)
                self.assertEqual(r.returncode, 1, r.stderr)
                line = r.stderr.strip()
                self.assertEqual(len(line.splitlines()), 1, r.stderr)
                for words in (size, megapixels, "100 megapixels",
                              "--max-pixels"):
                    self.assertIn(words, line)
                self.assertLess(wall, 1.0)
                self.assertLess(peak, 100)
                self.assertFalse(os.path.exists(out))
        # The limit is the caller's: just below a picture's size refuses it,
        # its size and 0 take it.
        side = self.photo.width * self.photo.height
        for limit, code in ((side - 1, 1), (side, 0), (0, 0)):
            with self.subTest(limit=limit):
                r = run("prepare", "--max-pixels", str(limit), "rleview",
                        self.jpg, out)
                self.assertEqual(r.returncode, code, r.stderr)
        # Without the limit, the truncated one holds nothing to show.
        empty = self.path("empty.tga")
        r = run("prepare", "--max-pixels", "0", "hueblend",
                self.path("cut.jpg"), empty)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("nothing of its picture could be read", r.stderr)
        self.assertFalse(os.path.exists(empty))
        r = run("prepare", "--max-pixels", "many", "rleview", self.jpg, out)
        self.assertEqual(r.returncode, 64)
        self.assertIn("--max-pixels", r.stderr)

    def test_the_limit_holds_for_the_report(self):
        tga, _ = self.prepared("rleview", self.jpg)
        sheet = self.path("sheet.png")
        r = run("--max-pixels", "1000", "--report", sheet, "rleview", tga)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("319 x 199 pixels", r.stderr)
        self.assertFalse(os.path.exists(sheet))
        r = run("--max-pixels", "63481", "--report", sheet, "rleview", tga)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.exists(sheet))

    def test_large_jpegs_shrink_on_load_in_little_memory(self):
        """The JPEG decoder's own shrinking before the Lanczos filter stays
        within 0.5 mean CIEDE2000 of the whole picture decoded (the same
        pixels as a PNG), and a 24-megapixel and a 108-megapixel photo
        prepare in under 150 MB."""
        sizes = ((6000, 4000), (12000, 9000))
        for w, h in sizes:
            big = self.photo.resize((w, h), Image.BICUBIC)
            jpg = self.path("big%d.jpg" % w)
            big.save(jpg, quality=90)
            if w == sizes[0][0]:
                png = self.path("big%d.png" % w)
                Image.open(jpg).save(png, compress_level=1)
            del big
            for program in ("hueblend", "rleview"):
                with self.subTest(size=(w, h), program=program):
                    out = self.path("big_%s.tga" % program)
                    r, _, peak = measured("prepare", "--max-pixels", "0",
                                          "--halftone", "none", program, jpg,
                                          out)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertLess(peak, 150)
                    if w == sizes[0][0]:
                        whole, _ = self.prepared(program, png)
                        self.assertLess(mean_de(pixels(out), pixels(whole)),
                                        0.5)

    def test_a_damaged_picture_is_shown_with_one_line_of_ours(self):
        data = read(self.jpg)
        cut = self.path("cut.jpg")
        with open(cut, "wb") as f:
            f.write(data[:len(data) * 6 // 10])
        out, r = self.prepared("hueblend", cut, damage=True)
        self.assertEqual(r.stderr.splitlines(),
                         [r.stderr.strip()], r.stderr)
        line = r.stderr.strip()
        self.assertRegex(line, r"^vgapc: .*cut\.jpg ends early: the bottom "
                               r"\d+ % is grey$")
        share = int(line.split("bottom ")[1].split(" ")[0])
        # What the file shows: the rows from the bottom that are flat grey.
        whole = self.path("cut.png")
        subprocess.run(["convert", cut, whole], check=True,
                       capture_output=True)
        full = pixels(whole)
        grey = np.all(full == 128, axis=(1, 2))
        rows = np.argmin(grey[::-1])
        self.assertLessEqual(abs(share - 100 * rows / len(grey)), 3)
        self.assertNotIn("VIPS", r.stderr)
        # The same picture whole says nothing, nor does an AVIF file, whose
        # decoder warns about the colour description it carries.
        self.prepared("hueblend", self.jpg)
        avif = self.path("photo.avif")
        if not shutil.which("vips"):
            self.skipTest("no vips command (libvips-tools) to write AVIF")
        made = subprocess.run(["vips", "copy", self.jpg, avif],
                              capture_output=True)
        if made.returncode != 0:
            self.skipTest("no AVIF encoder: " + made.stderr.decode())
        self.prepared("hueblend", avif)

    def test_cmyk_comes_out_as_the_rgb_photo(self):
        rgb, _ = self.prepared("hueblend", self.jpg)
        cmyk = self.path("cmyk.jpg")
        subprocess.run(["convert", self.jpg, "-colorspace", "CMYK", cmyk],
                       check=True)
        out, _ = self.prepared("hueblend", cmyk)
        self.assertLess(rmse(pixels(out), pixels(rgb)), 0.02)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH_TO_VGAPC" % sys.argv[0])
    VGAPC = os.path.abspath(sys.argv.pop(1))
    unittest.main()
