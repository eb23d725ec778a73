"""Where vgapc writes, for every writer (prepare, --png, --report,
--report-json, --frames): never over the input, never anything but a
regular file, never a read-only file, a link written through to its file,
each refusal before any work with its own exit status and one line, and
whatever was there before left as it was. Signals during a write leave the
earlier file and no temporary.

The rights are tested as a user without root's, as a person runs vgapc:
as nobody through setpriv when the test runs as root.

Run: python3 test_outputs.py PATH_TO_VGAPC
"""

import ctypes
import hashlib
import os
import select
import shutil
import signal
import socket
import stat
import subprocess
import unittest

import vgapc_harness as h

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "samples", "logo.tga")
CONVERT = shutil.which("convert")


def as_person():
    """The command prefix that drops root's rights."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def fingerprint(path):
    """What must not change at `path`."""
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return None
    if stat.S_ISLNK(st.st_mode):
        return ("link", os.readlink(path), fingerprint(os.path.join(
            os.path.dirname(path), os.readlink(path))))
    if stat.S_ISREG(st.st_mode):
        with open(path, "rb") as f:
            return ("file", stat.S_IMODE(st.st_mode),
                    hashlib.sha256(f.read()).hexdigest())
    if stat.S_ISDIR(st.st_mode):
        return ("directory", sorted(os.listdir(path)))
    return ("other", stat.S_IFMT(st.st_mode), st.st_rdev)


def temporaries(d):
    return [f for f in os.listdir(d) if f.startswith(".vgapc-")]


@unittest.skipUnless(CONVERT, "ImageMagick's convert is not installed")
class Refusals(unittest.TestCase):
    def setUp(self):
        self.d = h.scratch_dir(self)
        os.chmod(self.d, 0o777)  # nobody writes here too
        self.pic = self.at("pic.png")
        subprocess.run(["convert", "rose:", self.pic], check=True)
        os.chmod(self.pic, 0o644)

    def at(self, name):
        return os.path.join(self.d, name)

    def writers(self, out):
        """Each writer's command line with `out` as its output."""
        return {
            "prepare": ["prepare", "hueblend", self.pic, out],
            "--png": ["--headless", "--png", out, "hueblend", self.pic],
            "--report": ["--headless", "--report", out, "hueblend", self.pic],
            "--report-json": ["--headless", "--report", self.at("sheet.png"),
                              "--report-json", out, "hueblend", self.pic],
        }

    def make(self, kind):
        """Puts `kind` at an output path; returns the path."""
        out = self.at("out.tga")
        if kind == "the input":
            return self.pic
        if kind == "the input through a link":
            os.symlink("pic.png", out)
        elif kind == "the input under a second name":
            os.link(self.pic, out)
        elif kind == "a character device":
            return "/dev/null"
        elif kind == "a link to a device":
            os.symlink("/dev/null", out)
        elif kind == "a named pipe":
            os.mkfifo(out)
        elif kind == "a socket":
            s = socket.socket(socket.AF_UNIX)
            s.bind(out)
            self.addCleanup(s.close)
        elif kind == "a directory":
            os.mkdir(out)
        elif kind in ("a read-only file", "a link to a read-only file"):
            target = self.at("ro.tga")
            with open(target, "wb") as f:
                f.write(b"earlier")
            if os.geteuid() == 0:
                os.chown(target, 65534, 65534)
            os.chmod(target, 0o444)
            if kind == "a read-only file":
                return target
            os.symlink("ro.tga", out)
        elif kind == "a missing directory":
            return self.at("no/out.tga")
        return out

    # (what is at the output, exit status, words of the one line)
    CASES = [
        ("the input", 65, "{pic} is the input: writing"),
        ("the input through a link", 65, "is the input {pic} under another "),
        ("the input under a second name", 65, "is the input {pic} under "),
        ("a character device", 66, "it is a character device, not a regular"),
        ("a link to a device", 66, "it leads to /dev/null, a character device"),
        ("a named pipe", 66, "it is a named pipe, not a regular file"),
        ("a socket", 66, "it is a socket, not a regular file"),
        ("a directory", 66, "it is a directory, not a regular file"),
        ("a read-only file", 67, "ro.tga: it is read-only"),
        ("a link to a read-only file", 67, "ro.tga, a read-only file"),
        ("a missing directory", 1, "the directory {d}/no does not exist"),
    ]

    def test_each_output_that_must_not_be_written(self):
        for kind, code, words in self.CASES:
            for writer in self.writers(""):
                with self.subTest(output=kind, writer=writer):
                    self.setUp()
                    out = self.make(kind)
                    before = fingerprint(out), fingerprint(self.pic)
                    r = subprocess.run(as_person() + [h.VGAPC] +
                                       self.writers(out)[writer],
                                       capture_output=True, text=True,
                                       timeout=60, cwd=self.d)
                    self.assertEqual(r.returncode, code, r.stderr)
                    self.assertRegex(r.stderr, "^vgapc: [^\n]*\n$")
                    self.assertIn(words.format(pic=self.pic, d=self.d),
                                  r.stderr)
                    # Refused before any work: the program never ran.
                    self.assertEqual(r.stdout, "")
                    self.assertEqual((fingerprint(out),
                                      fingerprint(self.pic)), before)
                    self.assertEqual(temporaries(self.d), [])

    def test_outputs_that_are_written(self):
        # A link stays a link and its file gets the picture; a file there
        # already keeps its permissions.
        for writer in self.writers(""):
            with self.subTest(writer=writer):
                self.setUp()
                target = self.at("real.out")
                with open(target, "wb") as f:
                    f.write(b"earlier")
                os.chmod(target, 0o640)
                if os.geteuid() == 0:
                    os.chown(target, 65534, 65534)
                os.symlink("real.out", self.at("link.out"))
                r = subprocess.run(as_person() + [h.VGAPC] +
                                   self.writers(self.at("link.out"))[writer],
                                   capture_output=True, text=True, timeout=300,
                                   cwd=self.d)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(os.readlink(self.at("link.out")), "real.out")
                with open(target, "rb") as f:
                    self.assertNotEqual(f.read(), b"earlier")
                self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
                self.assertEqual(temporaries(self.d), [])

    def test_a_prepared_picture_under_another_formats_name(self):
        for name, instead in (("out.png", "out.tga"), ("OUT.JPG", "OUT.TGA"),
                              ("a.b.Tiff", "a.b.tga"), ("x.webp", "x.tga"),
                              ("p.jpeg", "p.tga"), ("q.gif", "q.tga"),
                              ("r.bmp", "r.tga"), ("s.tif", "s.tga")):
            with self.subTest(name=name):
                r = h.run("prepare", "hueblend", SAMPLE, self.at(name))
                self.assertEqual(r.returncode, 68, r.stderr)
                self.assertEqual(r.stderr, "vgapc: %s would hold a TGA picture "
                                 "under a %s name: write it as %s, or add "
                                 "--force\n" % (self.at(name),
                                                name[name.rfind("."):],
                                                self.at(instead)))
                self.assertFalse(os.path.exists(self.at(name)))
        r = h.run("prepare", "--force", "hueblend", SAMPLE, self.at("out.png"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.at("out.png"), "rb") as f:
            self.assertEqual(f.read(3), bytes([0, 0, 2]))


class Frames(unittest.TestCase):
    def test_an_earlier_runs_frames_are_not_mixed_with(self):
        d = h.scratch_dir(self)
        frames = os.path.join(d, "frames")
        keys = ("--keys", "")  # COLCHART's chart, then the key never comes
        r = h.run("--frames", frames, "--time-limit", "1", *keys, "colchart")
        self.assertEqual(r.returncode, 124, r.stderr)
        first = sorted(os.listdir(frames))
        self.assertGreater(len(first), 10)
        with open(os.path.join(frames, "notes.txt"), "w") as f:
            f.write("mine")
        before = fingerprint(frames)
        r = h.run("--frames", frames, "--time-limit", "0.5", *keys, "colchart")
        self.assertEqual(r.returncode, 69, r.stderr)
        self.assertEqual(r.stderr, "vgapc: %s holds %d frames of an earlier "
                         "run (frame_NNNNN.png), which this run's would mix "
                         "with: choose another directory, or add --force to "
                         "remove them first\n" % (frames, len(first)))
        self.assertEqual(fingerprint(frames), before)
        r = h.run("--force", "--frames", frames, "--time-limit", "0.5", *keys,
                  "colchart")
        self.assertEqual(r.returncode, 124, r.stderr)
        now = sorted(os.listdir(frames))
        self.assertIn("notes.txt", now)
        now.remove("notes.txt")
        self.assertLess(len(now), len(first))
        self.assertEqual(now, ["frame_%05d.png" % i for i in range(len(now))])

    def test_missing_parents_and_files_in_the_way(self):
        d = h.scratch_dir(self)
        open(os.path.join(d, "file"), "w").close()
        cases = [
            (["--frames", os.path.join(d, "a", "frames")], 1,
             "the directory %s does not exist" % os.path.join(d, "a")),
            (["--png", os.path.join(d, "a", "x.png")], 1,
             "the directory %s does not exist" % os.path.join(d, "a")),
            (["--frames", os.path.join(d, "file")], 66, "not a directory"),
        ]
        for args, code, words in cases:
            with self.subTest(args=args):
                r = h.run(*args, "colchart")
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertIn(words, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertFalse(os.path.exists(os.path.join(d, "a")))


# --- Signals: a kill the moment the temporary appears ---

IN_CREATE = 0x100
libc = ctypes.CDLL(None, use_errno=True)


class Watch:
    """inotify on a directory: the names created in it."""

    def __init__(self, d):
        self.fd = libc.inotify_init()
        libc.inotify_add_watch(self.fd, d.encode(), IN_CREATE)

    def created(self, timeout):
        if not select.select([self.fd], [], [], timeout)[0]:
            return []
        data, names, i = os.read(self.fd, 65536), [], 0
        while i < len(data):
            length = int.from_bytes(data[i + 12:i + 16], "little")
            names.append(data[i + 16:i + 16 + length].rstrip(b"\0").decode())
            i += 16 + length
        return names

    def close(self):
        os.close(self.fd)


@unittest.skipUnless(CONVERT, "ImageMagick's convert is not installed")
class Signals(unittest.TestCase):
    def kill_at_the_temporary(self, d, args, sig):
        """Runs vgapc, sends `sig` once its temporary appears; True if the
        signal came while the temporary existed."""
        watch = Watch(d)
        try:
            p = subprocess.Popen([h.VGAPC] + args, cwd=d,
                                 stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            while p.poll() is None:
                if any(n.startswith(".vgapc-") for n in watch.created(0.05)):
                    p.send_signal(sig)
                    break
            p.wait(timeout=120)
            return p.returncode == -sig
        finally:
            watch.close()

    def test_the_earlier_file_stays_and_no_temporary_is_left(self):
        d = h.scratch_dir(self)
        src = os.path.join(d, "large.jpg")
        subprocess.run(["convert", "-size", "4000x3000", "-seed", "3",
                        "plasma:fractal", src], check=True)
        out = os.path.join(d, "OUT.TGA")
        for writer, args in (
                ("prepare", ["prepare", "hueblend", src, out]),
                ("--png", ["--headless", "--png", out, "hueblend", SAMPLE])):
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(writer=writer, signal=sig.name):
                    with open(out, "wb") as f:
                        f.write(b"the earlier file")
                    # A few kills each, since a race shows only now and
                    # then; one that comes too late, after the rename, is
                    # tried again.
                    kills = tries = 0
                    while kills < 3 and tries < 20:
                        tries += 1
                        if self.kill_at_the_temporary(d, args, sig):
                            kills += 1
                            with open(out, "rb") as f:
                                self.assertEqual(f.read(), b"the earlier file")
                            self.assertEqual(temporaries(d), [])
                        with open(out, "wb") as f:
                            f.write(b"the earlier file")
                    self.assertEqual(kills, 3, "signals came too late")


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
