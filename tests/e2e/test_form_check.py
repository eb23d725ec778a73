"""What vgapc says before and after a run, on standard error, while the
program's own output and exit code stay as they are: the line about a
picture its program will not show as intended (with the command that
prepares it), the short names of files whose names DOS cannot hold, and
the plain words after a run-time error.

The pictures are made as a person makes them, with ImageMagick and Pillow.

Run: python3 test_form_check.py PATH_TO_VGAPC
"""

import os
import shlex
import shutil
import subprocess
import unittest

from PIL import Image

import bad_files as bf
import vgapc_harness as h

CONVERT = shutil.which("convert")
HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "samples", "logo.tga")


def convert(*args):
    subprocess.run([CONVERT] + list(args), check=True)


def patch_descriptor(path, value):
    with open(path, "r+b") as f:
        f.seek(17)
        f.write(bytes([value]))


def vgapc(cwd, *args):
    return subprocess.run([h.VGAPC, "--headless"] + list(args), cwd=cwd,
                          capture_output=True, text=True, timeout=300)


IM6_WORDS = ("; if ImageMagick 6 wrote it, its rows are top first under a "
             "bottom-first label: prepare from the original picture, or add "
             "--flip")


def notes(r):
    return [l for l in r.stderr.splitlines() if l.startswith("vgapc: ")]


@unittest.skipUnless(CONVERT, "ImageMagick's convert is not installed")
class PictureNotInForm(unittest.TestCase):
    """Each way a person gets a picture wrong: the line appears once, says
    what is wrong and names the fix; standard output and the exit code are
    those of a run without the line (--quiet)."""

    def make_files(self, d):
        def at(name):
            return os.path.join(d, name)
        convert("rose:", at("rose.png"))
        # (file, how it was made)
        made = {}
        convert("rose:", at("rose.tga"))
        made["rose.tga"] = "convert rose: rose.tga"
        convert("logo:", at("logo.tga"))
        made["logo.tga"] = "colour-mapped by ImageMagick"
        convert("-seed", "7", "-size", "1920x1080", "plasma:", at("big.jpg"))
        convert(at("big.jpg"), at("big.tga"))
        made["big.tga"] = "a 1920 x 1080 JPEG through convert"
        convert(at("big.jpg"), "-orient", "TopLeft", at("bigtop.tga"))
        made["bigtop.tga"] = "the same, top row first"
        convert(at("rose.png"), "-alpha", "set", "-channel", "A", "-evaluate",
                "set", "50%", at("alpha.png"))
        convert(at("alpha.png"), at("alpha.tga"))
        made["alpha.tga"] = "a PNG with alpha through convert"
        with Image.open(at("rose.png")) as im:
            im.resize((640, 400)).save(at("pillow.tga"))
        made["pillow.tga"] = "Pillow's default save"
        convert(at("rose.png"), "-type", "TrueColor", "-compress", "RLE",
                at("imrle.tga"))
        made["imrle.tga"] = "ImageMagick's run-length file"
        convert(at("rose.png"), "-orient", "TopLeft", at("topleft.tga"))
        made["topleft.tga"] = "-orient TopLeft"
        convert("logo:", "-compress", "RLE", at("maprle.tga"))
        made["maprle.tga"] = "colour-mapped run-length"
        convert("rose:", "-set", "comment", "Taken on a sunny day",
                at("comment.jpg"))
        convert(at("comment.jpg"), at("comment.tga"))
        made["comment.tga"] = "a JPEG comment copied into the image ID"
        convert(at("comment.jpg"), "-compress", "RLE", at("commentrle.tga"))
        made["commentrle.tga"] = "the same, run-length encoded"
        shutil.copy(at("rose.png"), at("png.tga"))
        made["png.tga"] = "a PNG named .tga"
        return made

    # (file, program, what the line must say); a row of the person's
    # table for each program it reaches.
    EXPECTED = [
        # A fault the bytes prove comes before the orientation, which they
        # cannot: ImageMagick stores the top row first under its label.
        ("rose.tga", "hueblend", "70 pixels wide, so HUEBLEND reads 320"),
        ("topleft.tga", "hueblend", "70 pixels wide, so HUEBLEND reads 320"),
        ("rose.tga", "rleview", "not run-length encoded"),
        ("logo.tga", "hueblend", "colour-mapped"),
        ("logo.tga", "rleview", "colour-mapped"),
        ("big.tga", "hueblend", "1920 pixels wide, so HUEBLEND shows "
                                "only its left 640 columns"),
        ("bigtop.tga", "hueblend", "1920 pixels wide, so HUEBLEND shows "
                                   "only its left 640 columns"),
        ("big.tga", "rleview", "not run-length encoded"),
        ("alpha.tga", "hueblend", "alpha channel"),
        ("alpha.tga", "rleview", "alpha"),
        ("pillow.tga", "hueblend", "labelled bottom row first, so HUEBLEND "
                                   "shows it upside down"),
        ("imrle.tga", "hueblend", "run-length encoded"),
        ("topleft.tga", "rleview", "top row first, so RLEVIEW refuses it "
                                   "with \"Not a TGA File.\""),
        ("maprle.tga", "rleview", "colour-mapped"),
        ("comment.tga", "hueblend", "an image ID before its pixels"),
        ("commentrle.tga", "rleview", "an image ID before its pixels"),
        ("png.tga", "hueblend", "a PNG picture, not a TGA file"),
        ("png.tga", "rleview", "a PNG picture, not a TGA file"),
    ]

    def test_each_wrong_picture_gets_one_line_with_its_fix(self):
        d = h.scratch_dir(self)
        made = self.make_files(d)
        for name, program, says in self.EXPECTED:
            with self.subTest(file=made[name], program=program):
                r = vgapc(d, program, name)
                quiet = vgapc(d, "--quiet", program, name)
                stem = name[:-4]
                self.assertEqual(len(notes(r)), 1, r.stderr)
                line = notes(r)[0]
                self.assertTrue(line.startswith("vgapc: %s: it " % name), line)
                self.assertIn(says, line)
                fix = ". Fix: vgapc prepare %s %s %s-%s.tga" % (
                    program, name, stem, program)
                # A bottom-first label may be ImageMagick 6's over rows top
                # first, which prepare would turn upside down.
                with open(os.path.join(d, name), "rb") as f:
                    head = f.read(18)
                if head[17] & 0x20 or name == "png.tga":
                    self.assertTrue(line.endswith(fix), line)
                else:
                    self.assertTrue(line.endswith(fix + IM6_WORDS), line)
                # The fix it names works.
                p = subprocess.run([h.VGAPC] + shlex.split(
                    fix[len(". Fix: "):])[1:], cwd=d, capture_output=True,
                    text=True, timeout=300)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertNotIn("prepare", quiet.stderr)
                self.assertEqual(r.stdout, quiet.stdout)
                self.assertEqual(r.returncode, quiet.returncode)

    def test_flip_turns_an_imagemagick_6_file_the_right_way_up(self):
        d = h.scratch_dir(self)
        convert("rose:", os.path.join(d, "rose.png"))
        convert("rose:", os.path.join(d, "rose.tga"))
        for program in ("hueblend", "rleview"):
            with self.subTest(program=program):
                made = {}
                for src, options in (("rose.png", []),
                                     ("rose.tga", ["--flip"]),
                                     ("rose.tga", [])):
                    out = os.path.join(d, "out%d.tga" % len(made))
                    p = subprocess.run([h.VGAPC, "prepare"] + options +
                                       [program, src, out], cwd=d,
                                       capture_output=True, text=True)
                    self.assertEqual(p.returncode, 0, p.stderr)
                    with open(out, "rb") as f:
                        made[src, bool(options)] = f.read()
                self.assertEqual(made["rose.tga", True],
                                 made["rose.png", False])
                self.assertNotEqual(made["rose.tga", False],
                                    made["rose.png", False])

    def test_pictures_already_in_form_get_no_line(self):
        d = h.scratch_dir(self)

        def at(name):
            return os.path.join(d, name)
        convert("-seed", "3", "-size", "640x400", "plasma:", at("src.png"))
        with Image.open(at("src.png")) as im:
            rgb = im.convert("RGB")
            rgb.save(at("pil_top.tga"), orientation=1)
            small = rgb.resize((320, 200))
            small.save(at("pil_rle.tga"), compression="tga_rle")
            small.convert("RGBA").save(at("pil_rle32.tga"),
                                       compression="tga_rle")
        patch_descriptor(at("pil_rle32.tga"), 0)
        convert(at("src.png"), "-orient", "TopLeft", at("im_top.tga"))
        convert(at("src.png"), "-resize", "320x400!", "-orient", "TopLeft",
                at("im_320x400.tga"))
        # ImageMagick's run-length rows are top first under a bottom-first
        # label; -flip makes the label true.
        convert(at("src.png"), "-type", "TrueColor", "-compress", "RLE",
                "-flip", at("im_rle.tga"))
        shutil.copy(at("pil_rle.tga"), at("readonly.tga"))
        os.chmod(at("readonly.tga"), 0o444)
        cases = [("hueblend", SAMPLE), ("hueblend", at("pil_top.tga")),
                 ("hueblend", at("im_top.tga")),
                 ("hueblend", at("im_320x400.tga")),
                 ("rleview", at("pil_rle.tga")),
                 ("rleview", at("pil_rle32.tga")),
                 ("rleview", at("im_rle.tga")),
                 ("rleview", at("readonly.tga"))]
        # What vgapc prepare writes, from pictures small and large.
        convert("rose:", at("rose.png"))
        convert("logo:", at("logo.png"))
        convert("-seed", "5", "-size", "1920x1080", "plasma:", at("big.jpg"))
        for src in ("rose.png", "logo.png", "big.jpg"):
            for program in ("hueblend", "rleview"):
                out = at("%s-%s.tga" % (src[:-4], program))
                p = subprocess.run([h.VGAPC, "prepare", program, at(src),
                                    out], capture_output=True, text=True)
                self.assertEqual(p.returncode, 0, p.stderr)
                cases.append((program, out))
        for program, path in cases:
            with self.subTest(program=program, file=os.path.basename(path)):
                r = vgapc(d, program, path)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, "")

    def test_only_the_one_file_named_is_looked_at(self):
        d = h.scratch_dir(self)
        shutil.copy(SAMPLE, os.path.join(d, "png.tga"))
        convert("rose:", os.path.join(d, "rose.tga"))
        cases = [
            # RLEVIEW adds .TGA to a name without a dot, in any case.
            ("rleview", ["ROSE"], "vgapc: rose.tga: it "),
            # Two words: HUEBLEND shows its usage, RLEVIEW asks for a name.
            ("hueblend", ["rose.tga", "png.tga"], None),
            ("rleview", ["rose.tga", "png.tga"], None),
            ("colchart", ["rose.tga"], None),
            ("hueblend", ["nosuch.tga"], None),
        ]
        for program, args, says in cases:
            with self.subTest(program=program, args=args):
                r = vgapc(d, "--keys", "Esc,Enter,Enter", program, *args)
                line = [l for l in notes(r) if "vgapc prepare" in l]
                if says is None:
                    self.assertEqual(line, [])
                else:
                    self.assertEqual(len(line), 1, r.stderr)
                    self.assertIn(says, line[0])


class WhatThePrepareCommandCanDo(unittest.TestCase):
    """Over every malformed file of the project's table: the line offers a
    prepare command exactly when that command succeeds, and otherwise says
    that the file holds no picture that can be shown, and why."""

    def test_each_malformed_file(self):
        d = h.scratch_dir(self)
        for n, (cls, variant, what, _, _) in enumerate(bf.CASES):
            data = bf.content(what)
            if data is None:
                continue  # a directory or a device: nothing is said
            name = "case%02d.tga" % n
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
            for program in ("hueblend", "rleview"):
                with self.subTest(cls=cls, variant=variant, program=program):
                    r = vgapc(d, "--time-limit", "0.001", program, name)
                    lines = [l for l in notes(r) if l.startswith(
                        "vgapc: %s: " % name)]
                    self.assertEqual(len(lines), 1, r.stderr)
                    line = lines[0]
                    out = "%s-%s.tga" % (name[:-4], program)
                    if ". Fix: " in line:
                        fix = line.split(". Fix: ")[1].split(";")[0]
                        self.assertEqual(fix, "vgapc prepare %s %s %s"
                                         % (program, name, out))
                        self.assertNotIn("holds no picture", line)
                    else:
                        self.assertRegex(line, r"\. It holds no picture "
                                         r"that can be shown(: .+)?$")
                    p = subprocess.run([h.VGAPC, "prepare", program, name,
                                        out], cwd=d, capture_output=True,
                                       text=True, timeout=300)
                    self.assertEqual(p.returncode == 0, ". Fix: " in line,
                                     line + "\n" + p.stderr)
                    if os.path.exists(os.path.join(d, out)):
                        os.remove(os.path.join(d, out))


class NamesDosCannotHold(unittest.TestCase):
    """A file whose name has a blank, a character beyond ASCII or more than
    79 characters reaches the program under a short name on a drive of its
    own, said once; the picture is the one its plain-named copy gives."""

    def picture(self, d, program, arg, *options):
        png = os.path.join(d, "out.png")
        if os.path.exists(png):
            os.remove(png)
        r = vgapc(d, *options, "--png", png, program, arg)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with Image.open(png) as im:
            return r, im.convert("RGB").tobytes()

    def test_long_blank_and_accented_names_show_the_picture(self):
        d = h.scratch_dir(self)
        long_dir = os.path.join(d, "a folder with a rather long name " * 2)
        os.mkdir(long_dir)
        with Image.open(SAMPLE) as im:
            rgb = im.convert("RGB")
        rgb.resize((320, 200)).save(os.path.join(d, "PLAIN.TGA"),
                                    compression="tga_rle", orientation=-1)
        for program, plain in (("hueblend", SAMPLE),
                               ("rleview", os.path.join(d, "PLAIN.TGA"))):
            _, want = self.picture(d, program, plain)
            for name, short in (("my photo.tga", "D:\\MYPHOT~1.TGA"),
                                ("caf\u00e9.tga", "D:\\CAF~1.TGA"),
                                (os.path.join(long_dir, "pic.tga"),
                                 "D:\\PIC~1.TGA")):
                with self.subTest(program=program, name=name[-20:]):
                    shutil.copy(plain, os.path.join(d, name))
                    r, got = self.picture(d, program, name)
                    self.assertEqual(got, want)
                    said = [l for l in notes(r) if "reaches" in l]
                    self.assertEqual(len(said), 1, r.stderr)
                    self.assertIn(" reaches %s as %s, since DOS cannot hold "
                                  "its name" % (program.upper(), short),
                                  said[0])
                    r, _ = self.picture(d, program, name, "--quiet")
                    self.assertEqual(r.stderr, "")
                    os.remove(os.path.join(d, name))

    def test_a_name_that_is_no_file_is_passed_on_as_typed(self):
        d = h.scratch_dir(self)
        # Two words for DOS: RLEVIEW asks for a name and is given none.
        r = vgapc(d, "--keys", "Enter", "rleview", "no such photo.tga")
        self.assertTrue(r.stdout.startswith(
            "Enter Filename of Targa File to View\n"), r.stdout)
        self.assertNotIn("reaches", r.stderr)


class ErrorWords(unittest.TestCase):
    def test_a_missing_file(self):
        d = h.scratch_dir(self)
        r = vgapc(d, "rleview", "nosuch.tga")
        self.assertRegex(r.stdout, r"^Runtime error 002 at [0-9A-F]{4}:"
                                   r"[0-9A-F]{4}\.\n$")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, "vgapc: RLEVIEW stopped with run-time "
                                   "error 002: file not found\n")
        # HUEBLEND says it in its own words, and ends with 0.
        r = vgapc(d, "hueblend", "nosuch.tga")
        self.assertEqual(r.stdout, "Could not open nosuch.tga.\n\n")
        self.assertEqual((r.returncode, r.stderr), (0, ""))


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
