"""vgapc prepare end to end: pictures of many kinds prepared for HUEBLEND and
RLEVIEW, shown through vgapc, and the perceived picture compared with the
source fitted to the same place by an independent path (Pillow resampling
in linear light, numpy, scikit-image's CIEDE2000).

The threshold. Both programs show each channel at 16 levels (RLEVIEW's
blue at 15), steps of about 17 of 255 in sRGB, taken from the top four bits
of the channel (RLEVIEW's blue as value * 14 div 255), and through their
palettes (RLEVIEW's levels run to 63 of 63, HUEBLEND's to 60); HUEBLEND
raises about half of the pixels whose dropped bits are 8 or more by one
level, by its dither. The perceived picture is the mean light of two
frames each lit in some channels only, at half brightness, so it is
doubled in linear light before comparing. The bound for each source is the
mean CIEDE2000 between the expected picture and that picture truncated to
the program's levels and shown through its palette: the error that
showing it at 16 levels costs without a dither, which HUEBLEND's dither
only lowers. (A uniform step of one level would be a weaker yardstick:
truncating the channels apart tints near-greys, which CIEDE2000 weighs
more than a change of lightness.) On top comes 1.0 for the rest: the two
resamplers agree within 0.1 (Lanczos, reducing) and 0.35 (bicubic,
enlarging) before quantisation, HUEBLEND averages column pairs of a
640-column file in sRGB, and doubling the perceived picture's 8-bit values
magnifies their rounding in the darks. A picture that is upside down, in
the wrong place or of the wrong colours exceeds it, and the picture
flipped upside down must be further from what was shown than the right
one.

Run: python3 test_prepare.py PATH_TO_VGAPC
"""

import math
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image, ImageDraw, ImageOps
from skimage.color import deltaE_ciede2000, rgb2lab

VGAPC = None
PROGRAMS = ("hueblend", "rleview")
RLEVIEW_GRID = (319, 199)


def run(*args, timeout=300):
    return subprocess.run([VGAPC] + list(args), capture_output=True,
                          text=True, timeout=timeout)


# --- Colour ---

def to_linear(srgb8):
    c = np.asarray(srgb8, dtype=np.float64) / 255.0
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def to_srgb(lin):
    lin = np.clip(lin, 0.0, 1.0)
    return np.where(lin <= 0.0031308, 12.92 * lin,
                    1.055 * lin ** (1 / 2.4) - 0.055)


def mean_de(a_srgb, b_srgb):
    """Mean CIEDE2000 of two sRGB pictures given as floats 0 to 1."""
    return float(np.mean(deltaE_ciede2000(rgb2lab(a_srgb), rgb2lab(b_srgb))))


def blocks(srgb):
    """The mean light of each 2 x 2 block, as sRGB."""
    h, w = srgb.shape[0] // 2 * 2, srgb.shape[1] // 2 * 2
    lin = to_linear(srgb[:h, :w] * 255)
    return to_srgb((lin[0::2, 0::2] + lin[1::2, 0::2] + lin[0::2, 1::2] +
                    lin[1::2, 1::2]) / 4)


def block_de(a_srgb, b_srgb):
    return mean_de(blocks(a_srgb), blocks(b_srgb))


# --- The fit, as docs/prepare.md states it ---

def nearest(v, most):
    return max(1, min(most, int(math.floor(v + 0.5))))


def letterbox(sw, sh, w, h, dw, dh):
    """(x, y, width, height) of a sw x sh source on a w x h grid that fills
    dw x dh of the monitor."""
    picture, area = sw / sh, dw / dh
    if picture > area:
        th = nearest(h * area / picture, h)
        return 0, (h - th) // 2, w, th
    tw = nearest(w * picture / area, w)
    return (w - tw) // 2, 0, tw, h


def screen_layout(program, sw, sh, halftone="none"):
    """The file size, the screen size and the picture's place on the
    screen."""
    if program == "hueblend" and halftone != "none":
        # Halftoned: 320 x 400, drawn one to one.
        return (320, 400), (320, 400), letterbox(sw, sh, 320, 400, 4, 3)
    if program == "rleview":
        w, h = RLEVIEW_GRID
        return (w, h), (320, 200), letterbox(sw, sh, w, h, 4 * w / 320,
                                              3 * h / 200)
    # HUEBLEND: 200 rows when the source has no more rows than the picture
    # takes on 200 rows, 640 columns when it has at least twice the columns
    # the picture takes on the 320 of the screen.
    at200 = letterbox(sw, sh, 320, 200, 4, 3)
    rows = 200 if sh <= at200[3] else 400
    x, y, tw, th = letterbox(sw, sh, 320, rows, 4, 3)
    cols = 640 if sw >= 2 * tw else 320
    k = 400 // rows
    return (cols, rows), (320, 400), (x, y * k, tw, th * k)


# --- The source as a person means it, through Pillow alone ---

def pillow_source(path, background=(0, 0, 0)):
    im = ImageOps.exif_transpose(Image.open(path))
    if im.mode in ("RGBA", "LA", "PA") or "transparency" in im.info:
        im = im.convert("RGBA")
        under = Image.new("RGBA", im.size, background + (255,))
        im = Image.alpha_composite(under, im)
    return im.convert("RGB")


def expected_screen(source, screen, rect):
    """The source resized in linear light into `rect` of a black screen, as
    sRGB floats: with Lanczos where it is reduced, with bicubic
    interpolation where it is enlarged, as prepare does."""
    x, y, w, h = rect
    lin = to_linear(np.asarray(source))
    sw, sh = source.size
    kernel = Image.BICUBIC if w > sw or h > sh else Image.LANCZOS
    channels = [np.asarray(Image.fromarray(lin[:, :, c].astype(np.float32),
                                           "F").resize((w, h), kernel))
                for c in range(3)]
    out = np.zeros((screen[1], screen[0], 3))
    out[y:y + h, x:x + w] = to_srgb(np.stack(channels, axis=2))
    return out


def perceived_full(png):
    """The perceived picture at full brightness: doubled in linear light."""
    return to_srgb(2 * to_linear(np.asarray(Image.open(png).convert("RGB"))))


def dac_to_srgb(v6):
    return np.floor(v6 * 255 / 63 + 0.5) / 255


def truncated(program, srgb):
    """`srgb` shown at the program's levels without a dither, through its
    palette."""
    v = np.floor(np.clip(srgb, 0, 1) * 255 + 0.5).astype(int)
    if program == "rleview":
        r, g = (v[..., 0] >> 4) * 63 // 15, (v[..., 1] >> 4) * 63 // 15
        b = (v[..., 2] * 14 // 255) * 63 // 14
    else:
        r, g, b = 4 * (v[..., 0] >> 4), 4 * (v[..., 1] >> 4), 4 * (v[..., 2]
                                                                   >> 4)
        b = np.where(b == 4, 0, b)  # blue level 1 shows as 0
    return dac_to_srgb(np.stack([r, g, b], axis=2))


# --- The sources ---

def make_sources(d):
    """name -> path of every source of the table."""
    s = {}

    def magick(name, *args):
        path = os.path.join(d, name)
        subprocess.run(["convert"] + list(args) + [path], check=True)
        s[name] = path

    for builtin in ("rose", "logo", "wizard", "netscape", "granite"):
        magick(builtin + ".png", builtin + ":")
    # Photo-like: plasma clouds, softened as a lens would.
    magick("photo_1920x1080.jpg", "-size", "1920x1080", "-seed", "11",
           "plasma:fractal", "-blur", "0x2", "-quality", "90")
    magick("photo_4000x3000.jpg", "-size", "4000x3000", "-seed", "12",
           "plasma:fractal", "-quality", "85")
    magick("portrait_1200x1800.jpg", "-size", "1200x1800", "-seed", "13",
           "plasma:red-blue", "-blur", "0x3")
    magick("deep_16bit.png", "-size", "500x400", "-seed", "14",
           "plasma:fractal", "-blur", "0x4", "-depth", "16", "-define",
           "png:bit-depth=16")
    magick("drawing.gif", "-size", "300x200", "xc:skyblue", "-fill",
           "darkgreen", "-draw", "rectangle 0,140 300,200", "-fill", "gold",
           "-draw", "circle 230,50 230,80", "-fill", "brown", "-draw",
           "polygon 40,140 90,70 140,140")
    # Alpha: an opaque red disc, a half-transparent blue square, and
    # nothing elsewhere.
    im = Image.new("RGBA", (400, 300), (0, 0, 0, 0))
    dr = ImageDraw.Draw(im)
    dr.ellipse((100, 20, 360, 280), fill=(220, 30, 30, 255))
    dr.rectangle((20, 20, 200, 140), fill=(0, 128, 255, 128))
    s["alpha.png"] = os.path.join(d, "alpha.png")
    im.save(s["alpha.png"])
    # Stored turned a quarter to the left; the tag says to turn it back.
    upright = Image.open(s["photo_1920x1080.jpg"]).resize((640, 360))
    ImageDraw.Draw(upright).rectangle((0, 0, 200, 60), fill=(255, 255, 0))
    exif = Image.Exif()
    exif[0x0112] = 6
    s["exif_rotated.jpg"] = os.path.join(d, "exif_rotated.jpg")
    upright.transpose(Image.ROTATE_90).save(s["exif_rotated.jpg"],
                                             exif=exif.tobytes(), quality=92)
    s["circle.png"] = circle_picture(os.path.join(d, "circle.png"),
                                     800, 600, (0, 0, 0))
    return s


def circle_picture(path, w, h, background):
    """A white disc of 500 pixels across, centred, and a red bar in the top
    left corner that tells up from down."""
    im = Image.new("RGB", (w, h), background)
    dr = ImageDraw.Draw(im)
    r = 250
    dr.ellipse((w // 2 - r, h // 2 - r, w // 2 + r - 1, h // 2 + r - 1),
               fill=(255, 255, 255))
    dr.rectangle((0, 0, w // 8, h // 20), fill=(255, 0, 0))
    im.save(path)
    return path


def disc_extent(full, screen):
    """Width and height of the white disc as the 4:3 monitor shows it, in
    units of the monitor's width / 4."""
    white = np.all(full > 0.8, axis=2)
    ys, xs = np.nonzero(white)
    w = (xs.max() - xs.min() + 1) * 4 / screen[0]
    h = (ys.max() - ys.min() + 1) * 3 / screen[1]
    return w, h


class Prepared(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="vgapc_prepare_")
        cls.sources = make_sources(cls.tmp.name)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def prepare_and_show(self, program, src, *options):
        """Prepares `src`, runs it, and gives the TGA's header, the screen,
        the picture's place and the perceived picture at full brightness."""
        base = os.path.join(self.tmp.name, "%s_%s" % (
            program, os.path.basename(src).replace(".", "_")))
        tga, png = base + ".tga", base + ".png"
        r = run("prepare", *options, program, src, tga)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("vgapc %s %s" % (program, tga), r.stdout)
        with open(tga, "rb") as f:
            header = f.read(18)
        r = run("--png", png, program, tga)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return header, png, perceived_full(png)

    def test_each_source_for_each_program(self):
        # The program's own rounding (none) and the default halftoning:
        # the same fit, the halftoned HUEBLEND file drawn one to one.
        report = []
        for name, src in sorted(self.sources.items()):
            source = pillow_source(src)
            for program in PROGRAMS:
                for halftone in ("none", "eye"):
                    with self.subTest(source=name, program=program,
                                      halftone=halftone):
                        report.append(self.check_source(
                            name, src, source, program, halftone))
        sys.stderr.write("\n" + "\n".join(report) + "\n")

    def check_source(self, name, src, source, program, halftone):
        header, png, shown = self.prepare_and_show(program, src,
                                                   "--halftone", halftone)
        size, screen, rect = screen_layout(program, *source.size, halftone)
        # The file is in the program's intended form.
        width = header[12] | header[13] << 8
        height = header[14] | header[15] << 8
        self.assertEqual((width, height), size)
        self.assertEqual(header[:3], bytes(
            [0, 0, 2 if program == "hueblend" else 10]))
        self.assertEqual(header[16:], bytes(
            [24, 0x20 if program == "hueblend" else 0]))
        self.assertEqual(shown.shape[:2], (screen[1], screen[0]))
        expected = expected_screen(source, screen, rect)
        x, y, w, h = rect
        inside = (slice(y, y + h), slice(x, x + w))
        err = block_de(shown[inside], expected[inside])
        flipped = block_de(shown[inside], expected[inside][::-1])
        bound = block_de(expected[inside], truncated(
            program, expected[inside])) + 1.0
        if halftone == "eye":
            # It lowers the difference after the eye's blur, which is
            # wider than a 2 x 2 block, and pays for it per block where the
            # screen cannot reach the source (HUEBLEND's white).
            bound += 1.0
        self.assertLess(err, bound)
        self.assertLess(err, flipped)
        # Outside the picture the screen stays black.
        outside = np.ones(shown.shape[:2], bool)
        outside[inside] = False
        self.assertLess(float(shown[outside].max(initial=0)), 0.02)
        return ("%-22s %-8s %-4s %3dx%3d  dE %5.2f  bound %5.2f  flipped "
                "%5.2f" % (name, program, halftone, width, height, err, bound,
                           flipped))

    def test_a_circle_stays_a_circle(self):
        wide = circle_picture(os.path.join(self.tmp.name, "wide.png"),
                              1600, 600, (128, 128, 128))
        for program in PROGRAMS:
            for src, options in ((self.sources["circle.png"], ()),
                                 (wide, ()), (wide, ("--fill",))):
                with self.subTest(program=program, source=src,
                                  options=options):
                    _, png, shown = self.prepare_and_show(program, src,
                                                          *options)
                    screen = (shown.shape[1], shown.shape[0])
                    w, h = disc_extent(shown, screen)
                    # One screen pixel either way is at most 4/320 or 3/200.
                    self.assertAlmostEqual(w / h, 1.0, delta=0.03)
                    if options:
                        # Filled: the grey reaches every edge of the screen
                        # that the program draws.
                        used = shown[:199, :319] if program == "rleview" \
                            else shown
                        for edge in (used[0], used[-1], used[:, 0],
                                     used[:, -1]):
                            self.assertGreater(float(edge.min()), 0.3)

    def test_background_colour_under_alpha_not_around(self):
        src = self.sources["alpha.png"]
        for program in PROGRAMS:
            with self.subTest(program=program):
                _, png, shown = self.prepare_and_show(
                    program, src, "--background", "#ffffff")
                # Under the transparent corner white; the bars beside the
                # 4:3 source on RLEVIEW's slightly wider picture stay black.
                corner = (2, 8) if program == "rleview" else (2, 2)
                self.assertGreater(float(shown[corner].min()), 0.85)
                if program == "rleview":
                    self.assertLess(float(shown[100, 318].max()), 0.05)

    def test_the_command_it_prints_shows_the_file(self):
        # A name with a blank and a quote, as a person's own file may have.
        out = os.path.join(self.tmp.name, "my pic's.tga")
        r = run("prepare", "rleview", self.sources["rose.png"], out)
        self.assertEqual(r.returncode, 0, r.stderr)
        words = shlex.split(r.stdout.split("show it with: ")[1])
        self.assertEqual(words, ["vgapc", "rleview", out])
        shown = subprocess.run([VGAPC, "--headless"] + words[1:],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        os.remove(out)

    def test_bad_requests(self):
        src = self.sources["rose.png"]
        out = os.path.join(self.tmp.name, "bad.tga")
        cases = [
            (("prepare", "colchart", src, out), 64, "hueblend or rleview"),
            (("prepare", "hueblend", src), 64, "PROGRAM INPUT OUTPUT.TGA"),
            (("prepare", "--background", "nocolour", "rleview", src, out), 64,
             "--background"),
            (("prepare", "--halftone", "best", "rleview", src, out), 64,
             "--halftone takes eye, diffusion, nearest or none"),
            (("prepare", "--flicker", "-1", "rleview", src, out), 64,
             "--flicker takes a weight"),
            (("prepare", "--flicker", "rleview", src, out), 64,
             '--flicker takes a weight of 0 or more, not "rleview"'),
            (("prepare", "rleview", src + ".missing", out), 1, "cannot read"),
            (("prepare", "rleview", "/dev/zero", out), 1, "not a regular"),
            (("prepare", "rleview", __file__, out), 1, "cannot read"),
            (("prepare", "rleview", src, "/nonexistent/dir/x.tga"), 1,
             "cannot write"),
        ]
        for args, code, words in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertIn(words, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertFalse(os.path.exists(out))
        self.assertEqual([f for f in os.listdir(self.tmp.name)
                          if f.startswith(".vgapc")], [])
        r = run("prepare", "--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("vgapc prepare [--fill] [--background COLOUR] "
                      "[--halftone METHOD]", r.stdout)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH_TO_VGAPC" % sys.argv[0])
    VGAPC = os.path.abspath(sys.argv.pop(1))
    unittest.main()
