"""vgapc --report on the shipped sample and four prepared pictures (a photo,
a smooth gradient, large flat areas, saturated chart-like colours): the
sheet's panels and its JSON figures against a computation of this test's
own, with numpy, scipy and skimage's CIEDE2000, and proof that the figures
would catch a perceived picture one pixel out of place or a single frame
taken for the mix of two."""

import json
import math
import os
import shutil
import subprocess
import unittest

import numpy as np
from PIL import Image
from scipy.ndimage import gaussian_filter1d
from skimage.color import deltaE_ciede2000
import skimage.data

import vgapc_harness as h

SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                      "..", "..", "samples", "logo.tga")

# How far the sheet's figures may be from this test's: colour differences in
# CIEDE2000 units, shares and light ratios as fractions. The two sides take
# the same formulas through different code (Little CMS's fixed-point sRGB
# matrix and white, our convolution against scipy's), which puts them about
# 0.001 apart.
TOL_DE = 0.01
TOL_SHARE = 0.001

# --- Pictures, in the form each program shows as intended ---


def photo():
    return Image.fromarray(skimage.data.coffee())


def gradient():
    x = np.linspace(0, 1, 319)[None, :]
    y = np.linspace(0, 1, 199)[:, None]
    rgb = np.stack([x + 0 * y, y + 0 * x, (1 - x) * (1 - y) * 0.8 + 0.1], -1)
    return Image.fromarray(np.round(rgb * 255).astype(np.uint8))


def flat_areas():
    im = Image.new("RGB", (640, 400), (90, 160, 220))
    px = np.array(im)
    px[260:] = (60, 140, 50)                 # grass
    px[60:200, 80:260] = (200, 40, 40)       # a red block
    yy, xx = np.mgrid[0:400, 0:640]
    px[(xx - 480) ** 2 + (yy - 120) ** 2 < 70 ** 2] = (250, 220, 60)  # sun
    px[300:380, 360:600] = (120, 80, 40)     # a brown field
    return Image.fromarray(px)


def saturated():
    """Fully saturated hues along the top, the chart's pure primaries and
    secondaries as bars below."""
    hsv = np.zeros((100, 319, 3))
    hsv[..., 0] = np.linspace(0, 1, 319, endpoint=False)[None, :]
    hsv[..., 1] = 1
    hsv[..., 2] = np.linspace(1, 0.4, 100)[:, None]
    top = np.array(Image.fromarray((hsv * 255).astype(np.uint8), "HSV")
                   .convert("RGB"))
    bars = np.zeros((99, 319, 3), np.uint8)
    colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 255, 255),
               (255, 0, 255), (255, 255, 0), (255, 255, 255), (0, 0, 0)]
    for i, c in enumerate(colours):
        bars[:, i * 40:(i + 1) * 40] = c
    return Image.fromarray(np.concatenate([top, bars]))


def save_hueblend(im, path):
    """Uncompressed 24-bit, 640 x 400, top row first."""
    im.save(path, compression=None, orientation=1)


def save_rleview(im, path):
    """Run-length 24-bit, bottom row first, descriptor 0."""
    im.save(path, compression="tga_rle")
    with open(path, "rb") as f:
        assert f.read(18)[17] == 0


def prepared_for_hueblend(im, path):
    """As a person brings a photo: a PNG of its own size, made into
    HUEBLEND's form by vgapc prepare, filling the screen."""
    png = path + ".png"
    im.save(png)
    r = h.run("prepare", "--fill", "hueblend", png, path)
    assert r.returncode == 0, r.stderr


PICTURES = [  # name, program, picture maker (None: the sample), writer
    ("sample", "hueblend", None, None),
    ("photo", "hueblend", photo, prepared_for_hueblend),
    ("gradient", "rleview", gradient, save_rleview),
    ("flat", "hueblend", flat_areas, save_hueblend),
    ("saturated", "rleview", saturated, save_rleview),
]

# --- Colour science, written from the formulas ---

D50 = np.array([0.9642, 1.0, 0.8249])  # the ICC connection space's white
# sRGB to XYZ adapted to D50 by Bradford, as ICC profiles hold it.
SRGB_D50 = np.array([[0.4360747, 0.3850649, 0.1430804],
                     [0.2225045, 0.7168786, 0.0606169],
                     [0.0139322, 0.0971045, 0.7141733]])
OPPONENT = np.array([[0.279, 0.72, -0.107],
                     [-0.449, 0.29, 0.077],
                     [0.086, -0.59, 0.501]])
FILTERS = [  # (weight, spread in degrees) of each opponent plane
    [(0.921, 0.0283), (0.105, 0.133), (-0.108, 4.336)],
    [(0.531, 0.0392), (0.330, 0.494)],
    [(0.488, 0.0536), (0.371, 0.386)],
]
FLICKER_THRESHOLD = 0.1


def linear(srgb8):
    c = srgb8 / 255.0
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def encode(lin):
    return np.where(lin <= 0.0031308, 12.92 * lin,
                    1.055 * np.power(lin, 1 / 2.4) - 0.055)


def lab(xyz):
    t = xyz / D50
    f = np.where(t > (6 / 29) ** 3, np.cbrt(t), t / (3 * (6 / 29) ** 2) + 4 / 29)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]),
                     200 * (f[..., 1] - f[..., 2])], -1)


def samples_per_degree(screen_w, screen_h):
    deg = lambda size: 2 * math.degrees(math.atan(size / 2 / 60))
    return screen_w / deg(24), screen_h / deg(18)


def scielab_xyz(xyz, spd):
    opp = xyz @ OPPONENT.T
    out = np.zeros_like(opp)
    for c, gaussians in enumerate(FILTERS):
        total = sum(w for w, _ in gaussians)
        for w, s in gaussians:
            sd = s / math.sqrt(2)
            b = gaussian_filter1d(opp[..., c], sd * spd[0], axis=1,
                                  mode="reflect", truncate=4.0)
            b = gaussian_filter1d(b, sd * spd[1], axis=0, mode="reflect",
                                  truncate=4.0)
            out[..., c] += w / total * b
    return out @ np.linalg.inv(OPPONENT).T


def spread(values):
    v = np.sort(values.ravel())
    return {"mean": float(v.mean()),
            "p95": float(v[math.ceil(0.95 * v.size) - 1])}


def luminance(lin):
    return lin @ np.array([0.2126, 0.7152, 0.0722])


def closeness(source8, shown_lin, spd):
    """Figures of a rendering (linear light) against the source (8-bit)."""
    xs = linear(source8) @ SRGB_D50.T
    xr = np.clip(shown_lin, 0, 1) @ SRGB_D50.T
    return {
        "ciede2000": spread(deltaE_ciede2000(lab(xs), lab(xr))),
        "scielab": spread(deltaE_ciede2000(lab(scielab_xyz(xs, spd)),
                                           lab(scielab_xyz(xr, spd)))),
        "light_ratio": float(luminance(shown_lin).mean()
                             / luminance(linear(source8)).mean()),
    }


def colours(px):
    return len(np.unique(px.reshape(-1, 3), axis=0))


def mix(a8, b8):
    """The perceived pixel of two frames, as vgapc's --png rounds it."""
    return np.floor(encode((linear(a8) + linear(b8)) / 2) * 255 + 0.5)


# --- Reading the sheet ---


def panel_screen(sheet, at, size, screen_w, screen_h):
    """The screen picture of a panel: each screen pixel is a block, whose
    first panel pixel this takes."""
    pw, ph = size
    xs = [(x * pw + screen_w - 1) // screen_w for x in range(screen_w)]
    ys = [(y * ph + screen_h - 1) // screen_h for y in range(screen_h)]
    block = sheet[at["y"]:at["y"] + ph, at["x"]:at["x"] + pw]
    return block[np.ix_(ys, xs)]


def frames_behind(frames_dir, perceived):
    """The last two consecutive frames whose mix is the perceived picture."""
    names = sorted(os.listdir(frames_dir))
    newer = None
    for name in reversed(names):
        older = np.array(Image.open(os.path.join(frames_dir, name)),
                         dtype=float)
        if newer is not None and older.shape == perceived.shape and \
                np.array_equal(mix(older, newer), perceived):
            return older, newer
        newer = older
    raise AssertionError("no two frames mix into the perceived picture")


class Run:
    """One vgapc --report run with everything it wrote."""

    def __init__(self, testcase, name, program, make, writer):
        d = h.scratch_dir(testcase)
        if make is None:
            self.file = os.path.join(d, "PIC.TGA")
            shutil.copy(SAMPLE, self.file)
        else:
            self.file = os.path.join(d, "PIC.TGA")
            writer(make(), self.file)
        sheet, js, png = (os.path.join(d, n)
                          for n in ("sheet.png", "sheet.json", "p.png"))
        frames = os.path.join(d, "frames")
        r = h.run("--report", sheet, "--report-json", js, "--png", png,
                  "--frames", frames, program, self.file)
        testcase.assertEqual(r.returncode, 0, r.stderr)
        with open(js) as f:
            self.figures = json.load(f)
        self.sheet = np.array(Image.open(sheet).convert("RGB"))
        self.perceived = np.array(Image.open(png), dtype=float)
        self.frames = frames_behind(frames, self.perceived)
        f = self.figures
        self.screen = (f["screen"]["width"], f["screen"]["height"])
        g = f["region"]
        self.region = (slice(g["y"], g["y"] + g["height"]),
                       slice(g["x"], g["x"] + g["width"]))
        size = (f["sheet"]["panel_width"], f["sheet"]["panel_height"])
        self.panels = {k: panel_screen(self.sheet, at, size, *self.screen)
                       for k, at in f["sheet"]["panels"].items()}
        self.spd = samples_per_degree(*self.screen)


def figures_of(run, perceived=None):
    """This test's figures for a run; `perceived` stands in for the
    perceived picture if given."""
    reg = run.region
    src = run.panels["source"][reg].astype(float)
    p = run.perceived if perceived is None else perceived
    p_lin = linear(p[reg])
    out = {
        "perceived": closeness(src, p_lin, run.spd),
        "perceived_light_doubled": closeness(src, np.minimum(1, 2 * p_lin),
                                             run.spd),
        "palette256": closeness(src, linear(run.panels["palette256"][reg]
                                            .astype(float)), run.spd),
    }
    out["brightness_loss"] = 1 - out["perceived"]["light_ratio"]
    a, b = (luminance(linear(f[reg])) for f in run.frames)
    d = np.abs(a - b)
    out["flicker"] = {"mean": float(d.mean()),
                      "share_above": float((d > FLICKER_THRESHOLD).mean())}
    return out


class ReportTest(unittest.TestCase):
    maxDiff = None

    def assertFiguresMatch(self, ours, theirs):
        for part in ("perceived", "perceived_light_doubled", "palette256"):
            for metric in ("ciede2000", "scielab"):
                for stat in ("mean", "p95"):
                    self.assertAlmostEqual(
                        theirs[part][metric][stat], ours[part][metric][stat],
                        delta=TOL_DE, msg=f"{part} {metric} {stat}")
            self.assertAlmostEqual(theirs[part]["light_ratio"],
                                   ours[part]["light_ratio"],
                                   delta=TOL_SHARE, msg=f"{part} light")
        self.assertAlmostEqual(theirs["brightness_loss"],
                               ours["brightness_loss"], delta=TOL_SHARE)
        for k in ("mean", "share_above"):
            self.assertAlmostEqual(theirs["flicker"][k], ours["flicker"][k],
                                   delta=TOL_SHARE, msg=f"flicker {k}")

    def test_sheets_match_an_independent_computation(self):
        for name, program, make, writer in PICTURES:
            with self.subTest(picture=name):
                run = Run(self, name, program, make, writer)
                f = run.figures
                self.assertEqual(f["program"], program.upper())
                self.assertIsNone(f["source"]["form_problem"])
                # The sheet's panels are the screen pictures they name.
                np.testing.assert_array_equal(run.panels["perceived"],
                                              run.perceived)
                src = run.panels["source"][run.region].astype(float)
                w, h_ = src.shape[1], src.shape[0]
                shown = Image.open(run.file).convert("RGB")
                if program == "hueblend":
                    shown = shown.crop((0, 0, min(shown.width, 640),
                                        min(shown.height, 400)))
                ref = np.array(shown.resize((w, h_), Image.LANCZOS),
                               dtype=float)
                self.assertLess(np.abs(src - ref).mean(), 3,
                                "the source panel is the file, fitted")
                pal = run.panels["palette256"][run.region].astype(int)
                self.assertLessEqual(colours(pal), 256)
                self.assertTrue(np.all(pal % 1 == 0))
                # Every palette entry is a 6-bit DAC value shown in 8 bits.
                dac = np.round(np.round(pal * 63 / 255) * 255 / 63)
                np.testing.assert_array_equal(pal, dac)
                self.assertEqual(f["source"]["colours"], colours(src))
                self.assertEqual(f["perceived"]["colours"],
                                 colours(run.perceived[run.region]))
                self.assertEqual(f["palette256"]["colours"], colours(pal))
                self.assertFiguresMatch(figures_of(run), f)
                print(f"{name:10s} {program:8s} perceived "
                      f"{f['perceived']['ciede2000']['mean']:.2f} "
                      f"doubled {f['perceived_light_doubled']['ciede2000']['mean']:.2f} "
                      f"256 {f['palette256']['ciede2000']['mean']:.2f} | "
                      f"S-CIELAB doubled "
                      f"{f['perceived_light_doubled']['scielab']['mean']:.2f} "
                      f"256 {f['palette256']['scielab']['mean']:.2f} | "
                      f"loss {f['brightness_loss']:.3f} flicker "
                      f"{f['flicker']['mean']:.3f}")

    def test_the_figures_catch_a_wrong_picture(self):
        run = Run(self, "photo", "hueblend", photo, prepared_for_hueblend)
        ours = figures_of(run)
        self.assertFiguresMatch(ours, run.figures)
        shifted = np.roll(run.perceived, 1, axis=1)
        single = run.frames[0]
        for what, wrong in (("shifted one pixel", shifted),
                            ("one frame for the mix", single)):
            with self.subTest(what):
                with self.assertRaises(AssertionError):
                    self.assertFiguresMatch(figures_of(run, wrong),
                                            run.figures)
                moved = figures_of(run, wrong)
                for metric in ("ciede2000", "scielab"):
                    self.assertGreater(
                        abs(moved["perceived_light_doubled"][metric]["mean"] -
                            ours["perceived_light_doubled"][metric]["mean"]),
                        TOL_DE, metric)
        # Frames in the other order flicker the same, but one frame twice
        # does not flicker at all.
        run.frames = run.frames[::-1]
        self.assertFiguresMatch(figures_of(run), run.figures)
        run.frames = (single, single)
        self.assertEqual(figures_of(run)["flicker"]["mean"], 0)

    def test_what_cannot_be_reported(self):
        d = h.scratch_dir(self)
        sheet = os.path.join(d, "sheet.png")
        cases = [  # arguments, exit status, text on standard error
            (["--report", sheet, "colchart"], 64, "COLCHART reads none"),
            (["--report-json", sheet + ".json", "hueblend", SAMPLE], 64,
             "--report-json goes with --report"),
            (["--report-source", SAMPLE, "hueblend", SAMPLE], 64,
             "--report-source goes with --report"),
            (["--report", sheet, "--report-source",
              os.path.join(d, "none.png"), "hueblend", SAMPLE], 1,
             "not written"),
            (["--report", sheet, "hueblend", os.path.join(d, "NONE.TGA")], 1,
             "opened no picture file"),
            # Refused before the run.
            (["--report", os.path.join(d, "no", "sheet.png"), "hueblend",
              SAMPLE], 1, "no does not exist"),
        ]
        for args, status, text in cases:
            with self.subTest(args=args):
                r = h.run(*args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(text, r.stderr)
                self.assertFalse(os.path.exists(sheet))

    def test_a_file_shown_wrongly_says_so_and_scores_so(self):
        d = h.scratch_dir(self)
        figures = {}
        for name, orientation in (("RIGHT", 1), ("UPSIDE", -1)):
            pic, js = (os.path.join(d, name + e) for e in (".TGA", ".json"))
            flat_areas().save(pic, compression=None, orientation=orientation)
            r = h.run("--report", os.path.join(d, name + ".png"),
                      "--report-json", js, "hueblend", pic)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(js) as f:
                figures[name] = json.load(f)
        self.assertIsNone(figures["RIGHT"]["source"]["form_problem"])
        self.assertIn("upside down", figures["UPSIDE"]["source"]["form_problem"])
        right, upside = (figures[n]["perceived_light_doubled"]["ciede2000"]
                         ["mean"] for n in ("RIGHT", "UPSIDE"))
        self.assertGreater(upside, 5 * right)

    def test_a_prepared_file_is_judged_by_its_photo(self):
        d = h.scratch_dir(self)
        right, turned = (os.path.join(d, n) for n in ("photo.png",
                                                      "turned.png"))
        photo().save(right)
        photo().transpose(Image.ROTATE_180).save(turned)
        for program in ("hueblend", "rleview"):
            with self.subTest(program=program):
                pic = os.path.join(d, program + ".TGA")
                r = h.run("prepare", program, right, pic)
                self.assertEqual(r.returncode, 0, r.stderr)
                figures = {}
                for name, src in (("right", right), ("turned", turned)):
                    js = os.path.join(d, name + ".json")
                    r = h.run("--report", os.path.join(d, name + ".png"),
                              "--report-json", js, "--report-source", src,
                              program, pic)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    with open(js) as f:
                        figures[name] = json.load(f)
                source = figures["right"]["source"]
                self.assertEqual(source["judged_by"], right)
                self.assertEqual(source["halftone"], "eye")
                s = {n: figures[n]["perceived_light_doubled"]["scielab"]
                     ["mean"] for n in figures}
                self.assertLess(s["right"], 2.5)
                self.assertGreater(s["turned"], 4 * s["right"])
        # A file that prepare did not write says nothing of its halftoning.
        pic, js = os.path.join(d, "PLAIN.TGA"), os.path.join(d, "plain.json")
        save_hueblend(flat_areas(), pic)
        r = h.run("--report", os.path.join(d, "plain.png"), "--report-json",
                  js, "hueblend", pic)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(js) as f:
            plain = json.load(f)["source"]
        self.assertIsNone(plain["halftone"])
        self.assertIsNone(plain["judged_by"])

    def test_the_eye_halftoning_is_closer_as_seen_than_the_nearest(self):
        # Each pixel's nearest colour is the best per pixel; the search
        # against the eye's model must come well below it as seen.
        d = h.scratch_dir(self)
        src = os.path.join(d, "photo.png")
        photo().save(src)
        for program in ("hueblend", "rleview"):
            seen = {}
            for method in ("nearest", "eye"):
                pic = os.path.join(d, method + ".TGA")
                js = os.path.join(d, method + ".json")
                r = h.run("prepare", "--halftone", method, program, src, pic)
                self.assertEqual(r.returncode, 0, r.stderr)
                r = h.run("--report", os.path.join(d, method + ".png"),
                          "--report-json", js, "--report-source", src,
                          program, pic)
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(js) as f:
                    seen[method] = json.load(f)["perceived_light_doubled"][
                        "scielab"]["mean"]
            with self.subTest(program=program, seen=seen):
                self.assertLess(seen["eye"], 0.8 * seen["nearest"])

    def test_a_black_picture_has_no_light_to_lose(self):
        d = h.scratch_dir(self)
        pic, sheet, js = (os.path.join(d, n)
                          for n in ("BLACK.TGA", "sheet.png", "sheet.json"))
        save_rleview(Image.new("RGB", (319, 199)), pic)
        r = h.run("--report", sheet, "--report-json", js, "rleview", pic)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(js) as f:
            figures = json.load(f)
        self.assertIsNone(figures["brightness_loss"])
        self.assertIsNone(figures["perceived"]["light_ratio"])
        self.assertEqual(figures["perceived"]["ciede2000"]["mean"], 0)
        self.assertEqual(figures["flicker"]["mean"], 0)

    def test_vgapc_itself_links_neither_library(self):
        readelf = shutil.which("readelf")
        if not readelf:
            self.skipTest("no readelf")
        needed = subprocess.run([readelf, "-d", h.VGAPC], capture_output=True,
                                text=True).stdout
        self.assertIn("NEEDED", needed)
        for lib in ("lcms2", "imagequant", "vips"):
            self.assertNotIn(lib, needed)


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
