"""vgapc's command line, keys and exit statuses, with COLCHART."""

import os
import re
import shutil
import unittest

from PIL import Image

import vgapc_harness as h

STATS = re.compile(r"vgapc: ([0-9.]+) s virtual, (\d+) frames, ([0-9.]+) s "
                   r"wall, ([0-9.]+) virtual s per wall s")


def pages_shown(d):
    """Pages shown by COLCHART's frames in `d`, told apart at (15, 0): full
    red in page 1, black in page 0 (also while undrawn)."""
    pages = []
    for f in sorted(os.listdir(d)):
        with Image.open(os.path.join(d, f)) as im:
            if im.size == (h.W, h.H):
                pages.append(1 if im.convert("RGB").getpixel((15, 0))
                             == (255, 0, 0) else 0)
    return pages


class Keys(unittest.TestCase):
    def test_key_waiting_at_the_start_ends_after_one_flip(self):
        for keys in ("@0:Esc",):
            with self.subTest(keys=keys):
                d = h.scratch_dir(self)
                r = h.run("--keys", keys, "--frames", d, "--stats",
                          "colchart")
                self.assertEqual(r.returncode, 0, r.stderr)
                pages = pages_shown(d)
                # Page 0 until the one flip, then page 1 at most once: the
                # program sets text mode as soon as the flip is done.
                self.assertLessEqual(pages.count(1), 1, pages)
                if 1 in pages:
                    self.assertEqual(pages.index(1), len(pages) - 1, pages)
                virtual = float(STATS.search(r.stderr).group(1))
                self.assertLess(virtual, 0.2)

    def test_scripted_key_comes_once_the_chart_stands_still(self):
        # COLCHART only tests for a key between flips: an untimed key goes
        # to it once the screen has stood still for a second.
        d = h.scratch_dir(self)
        r = h.run("--keys", "Esc", "--frames", d, "--stats", "colchart")
        self.assertEqual(r.returncode, 0, r.stderr)
        pages = pages_shown(d)
        self.assertGreater(pages.count(1), 30, pages)
        virtual = float(STATS.search(r.stderr).group(1))
        self.assertGreater(virtual, 1.0)
        self.assertLess(virtual, 1.2)

    def test_exit_code_whatever_the_key(self):
        cases = [("Enter", 0), ("Space", 0), ("q", 0), ("Q", 0), ("F1", 0),
                 ("F12", 0), ("Up", 0), ("Del", 0), ("@0.5:x", 0),
                 ("Ctrl-Break", 255)]
        for keys, status in cases:
            with self.subTest(keys=keys):
                r = h.run("--keys", keys, "colchart")
                self.assertEqual(r.returncode, status, r.stderr)

    def test_no_key_coming_ends_the_wait(self):
        r = h.run("--keys", "", "--time-limit", "60", "colchart")
        self.assertEqual(r.returncode, 125, r.stderr)
        self.assertRegex(r.stderr, r"^vgapc: .*key")
        self.assertEqual(len(r.stderr.strip().splitlines()), 1)

    def test_time_limit(self):
        # HUEBLEND's fade-in alone takes longer than the limit.
        sample = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              "..", "..", "samples", "logo.tga")
        r = h.run("--time-limit", "1.5", "hueblend", sample)
        self.assertEqual(r.returncode, 124, r.stderr)
        self.assertRegex(r.stderr, r"^vgapc: .*time limit of 1.5 s")
        self.assertEqual(len(r.stderr.strip().splitlines()), 1)
        # A key that could never be struck is refused before the run, and
        # named; so is a limit beyond the largest.
        for args, named in ((["--keys", "ab,@10:Esc", "--time-limit", "1.5"],
                             "@10:Esc"),
                            (["--keys", "@4000:Esc"], "@4000:Esc"),
                            (["--time-limit", "1e300"], "1e9")):
            with self.subTest(args=args):
                r = h.run(*args, "colchart")
                self.assertEqual(r.returncode, 64, r.stderr)
                self.assertIn(named, r.stderr)


class CommandLine(unittest.TestCase):
    def test_bad_command_lines_are_refused(self):
        cases = [
            ([], "no program"),
            (["--png"], "--png"),
            (["--blend", "gamma", "colchart"], "--blend"),
            (["--adapter", "herc", "colchart"], "--adapter"),
            (["--time-limit", "soon", "colchart"], "--time-limit"),
            (["--keys", "Enter,,Esc", "colchart"], "empty item"),
            (["--keys", "a\\qb", "colchart"], "backslash"),
            (["--nosuch", "colchart"], "--nosuch"),
            (["nosuch"], "unknown program"),
            (["colchart.bat"], "unknown program"),
            (["colchart", "x" * 126], "126"),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                r = h.run(*args)
                self.assertEqual(r.returncode, 64, r.stderr)
                self.assertIn(says, r.stderr)
                self.assertTrue(r.stderr.startswith("vgapc: "), r.stderr)
                self.assertEqual(r.stdout, "")

    def test_program_names_and_the_longest_tail(self):
        # 125 characters after the leading blank fill the tail exactly.
        for args in (["COLCHART.COM"], ["ColChart.exe"],
                     ["/opt/dos/COLCHART.COM"], ["C:\\DOS\\colchart.com"],
                     ["colchart", "y" * 125], ["colchart", "a", "b" * 123]):
            with self.subTest(args=args[0]):
                r = h.run("--keys", "Esc", *args)
                self.assertEqual(r.returncode, 0, r.stderr)

    def test_help_and_version(self):
        r = h.run("--help")
        self.assertEqual(r.returncode, 0)
        for word in ("--png", "--frames", "--keys", "--blend", "--stats",
                     "--adapter", "--time-limit", "Ctrl-Break", "@",
                     "--terminal-pictures", "--version", "colchart hueblend "
                     "rleview", ".COM", "Other DOS programs do not run"):
            self.assertIn(word, r.stdout)
        r = h.run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"^vgapc [0-9]+\.[0-9]+\.[0-9]+\n$")

    def test_png_scale_gives_the_monitor_shape(self):
        d = h.scratch_dir(self)
        for scale, size in (([], (320, 200)), (["--png-scale", "none"],
                                                (320, 200)),
                            (["--png-scale", "4:3"], (640, 480))):
            with self.subTest(scale=scale):
                png = os.path.join(d, "c.png")
                r = h.run("--png", png, *scale, "colchart")
                self.assertEqual(r.returncode, 0, r.stderr)
                with Image.open(png) as im:
                    self.assertEqual(im.size, size)
                    if size == (640, 480):
                        # The screen's pixel (0, 0) is a 2 x 2.4 block.
                        self.assertEqual(im.getpixel((0, 0)),
                                         im.getpixel((1, 1)))

    def test_a_run_that_no_key_took_shows_its_last_frames(self):
        # Alone, --png makes only the frames a key may take; a run that ends
        # before any key took its picture (no key comes; the time limit in
        # HUEBLEND's fade) still gives its last two frames, as a run that
        # makes every frame for --frames does, and says everything once.
        d = h.scratch_dir(self)
        sample = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              "..", "..", "samples", "logo.tga")
        for args in (["--keys", "", "colchart"],
                     ["--time-limit", "1.5", "hueblend", sample]):
            with self.subTest(args=args):
                alone, every = (os.path.join(d, n) for n in ("a.png", "e.png"))
                r = h.run("--png", alone, *args)
                f = os.path.join(d, "frames")
                shutil.rmtree(f, ignore_errors=True)
                e = h.run("--png", every, "--frames", f, *args)
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (e.returncode, e.stdout, e.stderr))
                self.assertEqual(len(r.stderr.strip().splitlines()), 1)
                with Image.open(alone) as a, Image.open(every) as b:
                    self.assertEqual(a.tobytes(), b.tobytes())

    def test_unwritable_picture_is_a_failure(self):
        png = os.path.join(h.scratch_dir(self), "no", "such", "dir", "c.png")
        r = h.run("--keys", "@0.5:Esc", "--png", png, "colchart")
        self.assertEqual(r.returncode, 1)
        self.assertIn(png, r.stderr)

    def test_stats(self):
        r = h.run("--stats", "colchart")
        self.assertEqual(r.returncode, 0, r.stderr)
        m = STATS.search(r.stderr)
        self.assertIsNotNone(m, r.stderr)
        virtual, frames = float(m.group(1)), int(m.group(2))
        # A second of still screen before the automatic Enter, at 70.09
        # frames a second.
        self.assertGreater(virtual, 1.0)
        self.assertLess(virtual, 2.0)
        self.assertAlmostEqual(frames, virtual * 70.086, delta=3)


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
