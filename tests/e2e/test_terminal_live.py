"""A run watched in the terminal: no time limit unless asked, the drawing
seen as it happens, F10 and the status line, and the shell's prompt back at
once when the run ends or the person leaves the picture."""

import os
import shutil
import struct
import subprocess
import time
import unittest

import vgapc_harness as h

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "samples", "logo.tga")
PICTURE = b"\x1b[H\x1b[2J"  # each picture starts on a cleared screen
# The longest wait from the end of a run, or a way out of a picture, to the
# prompt. HUEBLEND's fade-out alone takes 2.3 s at real time, so a run that
# is not hurried fails this by far; on a quiet machine the prompt comes in
# about 0.2 s, which is measured, not tested, as the machine's load decides
# it.
PROMPT_WITHIN = 1.0


def tmux(*args):
    return subprocess.run(["tmux", "-L", "vgapc_live"] + list(args),
                          capture_output=True, text=True, timeout=30)


def big_rle(path, w=8000, h=5000):
    """A run-length TGA of w x h pixels in runs of 128: a gradient that
    RLEVIEW takes minutes of virtual time to draw."""
    out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0,
                                w, h, 24, 0))
    for y in range(h):
        for x0 in range(0, w, 128):
            n = min(128, w - x0)
            b = x0 * 255 // w
            out += bytes([0x80 | (n - 1), b, y * 255 // h, 255 - b])
    with open(path, "wb") as f:
        f.write(out)


@unittest.skipIf(shutil.which("tmux") is None, "needs tmux")
class Watched(unittest.TestCase):
    def start(self, args):
        """vgapc in a tmux pane; the shell writes its exit status and the
        wall time the prompt came back."""
        d = h.scratch_dir(self)
        self.end_file = os.path.join(d, "end")
        session = "l%d" % os.getpid()
        tmux("kill-session", "-t", session)
        command = ("cd %s; unset DISPLAY WAYLAND_DISPLAY; %s %s; "
                   "echo $? $(date +%%s.%%N) > end.tmp; mv end.tmp end; "
                   "sleep 60" % (d, h.VGAPC, " ".join(args)))
        r = tmux("new-session", "-d", "-s", session, "-x", "100", "-y", "30",
                 "-e", "TERM=tmux-256color", command)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.addCleanup(tmux, "kill-session", "-t", session)
        self.session = session
        return d

    def screen(self):
        return tmux("capture-pane", "-p", "-t", self.session).stdout

    def wait_screen(self, text, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if text in self.screen():
                return
            time.sleep(0.05)
        self.fail("%r never came:\n%s" % (text, self.screen()))

    def key(self, *keys):
        tmux("send-keys", "-t", self.session, *keys)
        return time.time()

    def ended(self, timeout=30):
        """(exit status, wall time of the prompt), or None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if os.path.exists(self.end_file):
                status, at = open(self.end_file).read().split()
                return int(status), float(at)
            time.sleep(0.01)
        return None

    def test_fast_forward_runs_past_the_headless_limit_until_esc(self):
        # At unlimited speed 20 s of wall time are hours of virtual time,
        # past the 3600 s a headless run has.
        self.start(["--speed", "max", "hueblend", SAMPLE])
        self.wait_screen("fast-forward (F10 fast-forward)")
        time.sleep(20)
        self.assertIsNone(self.ended(timeout=0))
        # F10 gives real time back, and again unlimited speed; the program
        # never sees it.
        self.key("F10")
        time.sleep(1)
        self.assertNotIn("fast-forward (", self.screen().splitlines()[-1])
        self.key("F10")
        self.wait_screen("fast-forward (F10")
        self.assertIsNone(self.ended(timeout=0))
        sent = self.key("Escape")
        status, at = self.ended()
        self.assertEqual(status, 0)  # HUEBLEND's own
        self.assertLess(at - sent, PROMPT_WITHIN)
        screen = self.screen()
        self.assertIn("different colors!", screen)
        self.assertNotIn("F10", screen)  # the status line went

    def test_leaving_a_picture_brings_the_prompt_back_at_once(self):
        # Mid fade-in (HUEBLEND still has 3 s of fades to go at real time)
        # and at the end of a run.
        for key in ("Escape", "q", "C-c"):
            with self.subTest(key=key):
                self.start(["hueblend", SAMPLE])
                self.wait_screen("HUEBLEND - ")
                time.sleep(1.0)
                sent = self.key(key)
                status, at = self.ended()
                self.assertEqual(status, 0)
                self.assertLess(at - sent, PROMPT_WITHIN)
                tmux("kill-session", "-t", self.session)
        self.start(["colchart"])
        self.wait_screen("COLCHART - ")
        sent = self.key("Enter")
        status, at = self.ended()
        self.assertEqual(status, 0)
        self.assertLess(at - sent, PROMPT_WITHIN)


class DrawingAsItHappens(unittest.TestCase):
    def test_a_long_drawing_is_seen_several_times_a_second(self):
        d = h.scratch_dir(self)
        big_rle(os.path.join(d, "BIG.TGA"))
        pid, fd = h.start_on_pty(["rleview", "BIG.TGA"],
                                 dict(TERM="xterm-256color",
                                      COLORTERM="truecolor"), cwd=d)
        out = bytearray()
        pictures = []  # wall times of the pictures after the key
        key_at = None
        end = time.monotonic() + 60
        while time.monotonic() < end:
            data = h.read_pty(fd, 0.02)
            if data is None:
                break
            if data:
                out += data
                # Pictures begun since the last look (a start may have been
                # split between two reads).
                while key_at is not None:
                    at = out.find(PICTURE, seen)
                    if at < 0:
                        break
                    pictures.append(time.monotonic())
                    seen = at + len(PICTURE)
            if b"\x1b[c" in out and b"answered" not in out:
                os.write(fd, b"\x1b[?62;22c")  # no sixel
                out += b"answered"
            if key_at is None and b"Press Any Key" in out:
                os.write(fd, b" ")
                key_at = time.monotonic()
                seen = len(out)
            if key_at and time.monotonic() > key_at + 4:
                break
        os.write(fd, b"\x03")  # Ctrl-C: Ctrl-Break to RLEVIEW
        left = time.monotonic()
        while h.read_pty(fd, None) is not None:
            pass
        _, status = os.waitpid(pid, 0)
        gone = time.monotonic() - left
        os.close(fd)
        self.assertEqual(os.waitstatus_to_exitcode(status), 255)
        self.assertTrue(pictures, "no picture after the key")
        self.assertLess(pictures[0] - key_at, 1.0)
        # Five a wall second while the drawing goes on (before, none came
        # until the drawing was done); a loaded machine may drop a few.
        self.assertGreaterEqual(len([t for t in pictures
                                     if key_at + 1 <= t < key_at + 4]), 9)
        self.assertLess(gone, PROMPT_WITHIN)


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
