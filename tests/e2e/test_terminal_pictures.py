"""Graphics screens drawn in the terminal: coloured blocks in a tmux pane
compared with the perceived picture, sixel for a terminal that says it draws
them, and nothing into a pipe."""

import os
import shutil
import subprocess
import time
import unittest

from PIL import Image

import terminal_cells as tc
import vgapc_harness as h

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "samples", "logo.tga")
PICTURE_ON = "\x1b[?1049h"  # the alternate screen the picture goes on
SIXEL_START = "\x1bP"       # a device control string: the sixel data


def mean(colours):
    return [sum(c[i] for c in colours) / len(colours) for i in range(3)]


def tmux(*args):
    return subprocess.run(["tmux", "-L", "vgapc_pictures"] + list(args),
                          capture_output=True, text=True, timeout=30)


@unittest.skipIf(shutil.which("tmux") is None, "needs tmux")
class BlocksInTmux(unittest.TestCase):
    def capture(self, session):
        return tmux("capture-pane", "-e", "-p", "-N", "-t", session).stdout

    def test_hueblend_shows_the_perceived_picture_as_coloured_cells(self):
        d = h.scratch_dir(self)
        png = os.path.join(d, "perceived.png")
        r = h.run("--png", png, "hueblend", SAMPLE)
        self.assertEqual(r.returncode, 0, r.stderr)
        with Image.open(png) as im:
            perceived = im.convert("RGB")
        # 256 colours as TERM says (plain tmux too), and 24-bit when
        # COLORTERM says so.
        for term, colorterm in (("xterm-256color", ""),
                                ("tmux-256color", ""),
                                ("xterm-256color", "truecolor")):
            with self.subTest(term=term, colorterm=colorterm):
                self.check_pane(d, perceived, term, colorterm)

    def check_pane(self, d, perceived, term, colorterm):
        session = "p%d%s%s" % (os.getpid(), term[:4], colorterm)
        tmux("kill-session", "-t", session)
        status = os.path.join(d, "status")
        if os.path.exists(status):
            os.remove(status)
        command = ("unset DISPLAY WAYLAND_DISPLAY; %s hueblend %s; "
                   "echo $? > %s; sleep 60" % (h.VGAPC, SAMPLE, status))
        r = tmux("new-session", "-d", "-s", session, "-x", "100", "-y", "30",
                 "-e", "TERM=" + term, "-e", "COLORTERM=" + colorterm,
                 command)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.addCleanup(tmux, "kill-session", "-t", session)

        # The picture is up once the fade has ended and the screen stands
        # still (the black screen before it is drawn too): 29 rows (the last
        # line stays free) at 4:3 with cells twice as high as wide is 77
        # columns, centred.
        # The fade is drawn as it goes: the picture is there once two
        # captures a picture apart agree (the status line below it changes
        # on its own).
        end = time.monotonic() + 60
        box = got = before = None
        while time.monotonic() < end:
            rows = tc.parse(self.capture(session))
            box = tc.picture_box(rows)
            if box == (11, 0, 77, 29):
                left, top, w, hh = box
                got = [rows[top + y][left + x].seen()
                       for y in range(hh) for x in range(w)]
                if mean(got)[1] > 100 and got == before:
                    break
                before = got
            time.sleep(0.3)
        self.assertEqual(box, (11, 0, 77, 29))
        self.assertGreater(mean(got)[1], 100, "the picture never came")
        want = list(perceived.resize((w, hh), Image.BOX).getdata())
        # The 256-colour palette has greys 10 apart and a colour cube of
        # steps of 40 or more: the best cell is within half a grey step of
        # the light grey that fills most of the picture, and the pane's mean
        # follows within that; cells at the picture's edges are further off
        # but few.
        pane_error = max(abs(a - b) for a, b in zip(mean(got), mean(want)))
        cell_error = sum(abs(a - b) for g, c in zip(got, want)
                         for a, b in zip(g, c)) / (3 * len(got))
        self.assertLess(pane_error, 5, (mean(got), mean(want)))
        self.assertLess(cell_error, 8)
        sgr = "48;2;" if colorterm else "48;5;"
        shown = self.capture(session)
        self.assertIn(sgr, shown)
        # Entries 0 to 15 show the theme's colours, whatever their index
        # stands for: no cell of the picture shows one of them where the
        # picture is neither black nor white.
        theme = [(c.shown_entries(), c.seen()) for row in rows
                 for c in row[left:left + w] if c.shown_entries() & set(range(16))]
        self.assertEqual([t for t in theme
                          if max(t[1]) > 10 and min(t[1]) < 245], [])
        # The status line under the picture names the program and F10.
        self.assertIn("HUEBLEND", shown.splitlines()[-1])
        self.assertIn("F10", shown.splitlines()[-1])

        # A key: the fade out, text mode, and the text as before.
        tmux("send-keys", "-t", session, "Enter")
        end = time.monotonic() + 30
        while not os.path.exists(status) and time.monotonic() < end:
            time.sleep(0.1)
        with open(status) as f:
            self.assertEqual(f.read().strip(), "0")
        screen = tmux("capture-pane", "-p", "-t", session).stdout
        self.assertIn("You have been looking at 393 different colors!",
                      screen)
        self.assertNotIn("F10", screen)  # the status line went with it
        self.assertIsNone(tc.picture_box(tc.parse(self.capture(session))))


class FakeTerminal(unittest.TestCase):
    """vgapc on a pseudo-terminal that answers the device attributes query
    as a terminal with or without sixel graphics would."""

    def run_on_pty(self, answer):
        pid, fd = h.start_on_pty(["colchart"],
                                 dict(TERM="xterm-256color", COLORTERM=""))
        out = b""
        answered = False
        picture_at = None
        end = time.monotonic() + 30
        while time.monotonic() < end:
            data = h.read_pty(fd, 0.1)
            if data is None:
                break
            out += data
            if not answered and b"\x1b[c" in out:
                os.write(fd, answer)
                answered = True
            if picture_at is None and b"\x1b[?1049h" in out:
                picture_at = time.monotonic()
            if picture_at and time.monotonic() > picture_at + 0.5:
                os.write(fd, b"\r")  # the key that ends the chart
                picture_at = end
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        self.assertTrue(answered, out[:200])
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, out[-300:])
        return out.decode("latin-1")

    def test_sixel_when_the_terminal_says_it_draws_them(self):
        out = self.run_on_pty(b"\x1b[?62;4;22c")
        self.assertIn(PICTURE_ON, out)
        start = out.index(SIXEL_START)
        body = out[start:out.index("\x1b\\", start)]
        self.assertRegex(body[:40], r"^\x1bP[0-9;]*q")
        self.assertIn("#", body)  # colour registers
        # Back to the terminal's own screen at the end.
        self.assertIn("\x1b[?1049l", out[start:])

    def test_blocks_when_it_does_not(self):
        out = self.run_on_pty(b"\x1b[?62;22c")
        self.assertIn(PICTURE_ON, out)
        self.assertNotIn(SIXEL_START, out)
        self.assertRegex(out, "\x1b\\[[0-9;]*48;[25];")
        self.assertIn("\u2584".encode().decode("latin-1"), out)


class NoTerminal(unittest.TestCase):
    def test_no_picture_into_a_pipe_unless_asked(self):
        for option, drawn in (([], False), (["--terminal-pictures", "off"],
                                            False),
                              (["--terminal-pictures", "on"], True)):
            with self.subTest(option=option):
                r = subprocess.run([h.VGAPC] + option + ["colchart"],
                                   capture_output=True, timeout=60,
                                   env=dict(os.environ, TERM="xterm-256color"))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(PICTURE_ON.encode() in r.stdout, drawn)
        r = h.run("--terminal-pictures", "sometimes", "colchart")
        self.assertEqual(r.returncode, 64)
        self.assertIn("--terminal-pictures", r.stderr)

    def test_the_environment_names_the_image_protocol(self):
        # What a terminal's environment says it draws: kitty's graphics
        # command, iTerm2's inline file, sixel for mlterm.
        base = {k: v for k, v in os.environ.items()
                if k not in ("TMUX", "COLORTERM", "TERM_PROGRAM", "TERM")}
        for env, marker in (({"TERM": "xterm-kitty"}, b"\x1b_G"),
                            ({"TERM": "xterm-256color",
                              "TERM_PROGRAM": "iTerm.app"}, b"\x1b]1337;"),
                            ({"TERM": "mlterm"}, b"\x1bP")):
            with self.subTest(env=env):
                r = subprocess.run([h.VGAPC, "--terminal-pictures", "on",
                                    "colchart"], capture_output=True,
                                   timeout=60, env=dict(base, **env))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(marker, r.stdout)


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
