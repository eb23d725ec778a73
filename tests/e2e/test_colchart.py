"""COLCHART through vgapc: the perceived chart, the alternating pages and
runs that repeat exactly."""

import os
import shutil
import subprocess
import sys
import unittest

from PIL import Image

import vgapc_harness as h


def load_rgb(path):
    with Image.open(path) as im:
        return im.convert("RGB")


def frame_files(d):
    return sorted(f for f in os.listdir(d) if f.endswith(".png"))


class PerceivedChart(unittest.TestCase):
    def test_chart_in_each_blend(self):
        d = h.scratch_dir(self)
        for blend, mix in (("linear", h.mix_linear), ("mean", h.mix_mean)):
            with self.subTest(blend=blend):
                png = os.path.join(d, blend + ".png")
                args = ["--png", png] + (["--blend", blend]
                                         if blend == "mean" else [])
                r = h.run(*args, "colchart")
                self.assertEqual(r.returncode, 0, r.stderr)
                im = load_rgb(png)
                self.assertEqual(im.size, (h.W, h.H))
                diff = h.first_difference(
                    im, lambda x, y: h.perceived_pixel(x, y, mix))
                self.assertIsNone(diff, "(x, y, got, want)")

    def test_identify_reads_the_picture(self):
        identify = shutil.which("identify")
        if not identify:
            self.skipTest("ImageMagick's identify is not installed")
        png = os.path.join(h.scratch_dir(self), "chart.png")
        r = h.run("--png", png, "colchart")
        self.assertEqual(r.returncode, 0, r.stderr)
        out = subprocess.run([identify, "-format", "%w %h %m", png],
                             capture_output=True, text=True, check=True)
        self.assertEqual(out.stdout.strip(), "320 200 PNG")


class Frames(unittest.TestCase):
    def test_pages_alternate(self):
        d = h.scratch_dir(self)
        r = h.run("--frames", d, "colchart")
        self.assertEqual(r.returncode, 0, r.stderr)
        chart = [load_rgb(os.path.join(d, f)) for f in frame_files(d)]
        chart = [im.tobytes() for im in chart if im.size == (h.W, h.H)]
        # The automatic Enter comes after a second of still screen: some
        # seventy frames.
        self.assertGreater(len(chart), 60)
        pages = [bytes(c for y in range(h.H) for x in range(h.W)
                       for c in h.page_pixel(p, x, y)) for p in (0, 1)]
        shown = [pages.index(f) if f in pages else None for f in chart]
        # The first frames after the mode set show page 0 as far as the
        # chart is drawn (black elsewhere); after the first flip every
        # frame is a whole page, the other one than before (so (15, 0) is
        # full red in one frame and black in the next).
        flip = shown.index(1)
        self.assertGreater(flip, 0, "page 1 before page 0")
        for n, f in enumerate(chart[:flip]):
            if shown[n] != 0:
                self.assertTrue(drawn_part_of(f, pages[0]),
                                "frame %d is not page 0 as far as drawn" % n)
        self.assertEqual(shown[flip:],
                         [1 - i % 2 for i in range(len(shown) - flip)])


def drawn_part_of(frame, page):
    """Whether every pixel of `frame` is the page's or black (undrawn)."""
    black = b"\0\0\0"
    return all(frame[i:i + 3] in (page[i:i + 3], black)
               for i in range(0, len(frame), 3))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class Determinism(unittest.TestCase):
    def test_two_runs_give_the_same_bytes(self):
        d = h.scratch_dir(self)
        outputs = []
        for run in ("a", "b"):
            png = os.path.join(d, run + ".png")
            frames = os.path.join(d, run + "_frames")
            r = h.run("--png", png, "--frames", frames, "colchart")
            self.assertEqual(r.returncode, 0, r.stderr)
            files = frame_files(frames)
            blobs = [read_bytes(os.path.join(frames, f)) for f in files]
            outputs.append((read_bytes(png), files, blobs))
        self.assertEqual(outputs[0][0], outputs[1][0])
        self.assertEqual(outputs[0][1], outputs[1][1])
        self.assertTrue(outputs[0][2] == outputs[1][2],
                        "frame files differ between runs")


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
