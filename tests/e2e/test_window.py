"""vgapc's window under Xvfb, driven as a person would: xdotool types, the
window is closed as a window manager closes it, and ImageMagick's import
takes what the window shows."""

import ctypes
import os
import pty
import re
import shutil
import subprocess
import sys
import time
import unittest

from PIL import Image, ImageStat

import vgapc_harness as h

TOOLS = ("Xvfb", "xdotool", "import")


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


class Xserver:
    """An Xvfb of its own on the first free display number."""

    def __init__(self):
        self.proc = None
        for n in range(90, 140):
            if os.path.exists("/tmp/.X11-unix/X%d" % n) or \
                    os.path.exists("/tmp/.X%d-lock" % n):
                continue
            proc = subprocess.Popen(
                ["Xvfb", ":%d" % n, "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists("/tmp/.X11-unix/X%d" % n):
                    break
                if proc.poll() is not None:
                    break
                time.sleep(0.05)
            if proc.poll() is None:
                self.proc, self.display = proc, ":%d" % n
                return
        raise RuntimeError("no Xvfb display could be started")

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(timeout=10)


class Run:
    """vgapc started as from a terminal (standard input and output on a
    pseudo-terminal) with a display, as a person starts it."""

    def __init__(self, display, args, cwd):
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("WAYLAND_DISPLAY", None)
        master, slave = pty.openpty()
        self.master = master
        self.proc = subprocess.Popen([h.VGAPC] + list(args), stdin=slave,
                                     stdout=slave, stderr=subprocess.PIPE,
                                     cwd=cwd, env=self.env)
        os.close(slave)
        self.output = b""

    def xdo(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env,
                              capture_output=True, text=True, timeout=30)

    def window(self, name, timeout=15):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            r = self.xdo("search", "--name", name)
            if r.stdout.split():
                return r.stdout.split()[0]
            time.sleep(0.1)
        raise AssertionError("no window named %s appeared" % name)

    def windows(self, name):
        return self.xdo("search", "--name", name).stdout.split()

    def title(self, wid):
        return self.xdo("getwindowname", wid).stdout.strip()

    def screenshot(self, wid, path):
        subprocess.run(["import", "-window", wid, path], env=self.env,
                       check=True, capture_output=True, timeout=30)
        return Image.open(path).convert("RGB")

    def read_output(self):
        import select
        while select.select([self.master], [], [], 0)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.output += chunk
        return self.output.decode("utf-8", "replace")

    def wait_output(self, text, timeout=15):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if text in self.read_output():
                return
            time.sleep(0.05)
        raise AssertionError("%r never appeared; output: %r" %
                             (text, self.read_output()))

    def wait(self, timeout=30):
        try:
            self.proc.wait(timeout=timeout)
        finally:
            self.read_output()
            os.close(self.master)
        return self.proc.returncode

    def stderr_text(self):
        """What vgapc wrote on standard error, once it has ended."""
        return self.proc.stderr.read().decode("utf-8", "replace")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stderr.close()


def close_window(display, wid):
    """Asks the window to close as a window manager does: a WM_DELETE_WINDOW
    client message (xdotool 3.2016 has no way to send one)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 24)]  # XEvent is 24 longs

    d = x11.XOpenDisplay(display.encode())
    if not d:
        raise AssertionError("cannot open " + display)
    ev = ClientMessage()
    ev.type = 33  # ClientMessage
    ev.window = int(wid)
    ev.message_type = x11.XInternAtom(d, b"WM_PROTOCOLS", 0)
    ev.format = 32
    ev.data[0] = x11.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    ev.data[1] = 0  # CurrentTime
    x11.XSendEvent(d, int(wid), 0, 0, ctypes.byref(ev))
    x11.XFlush(d)
    x11.XCloseDisplay(d)


def brightness(img):
    return ImageStat.Stat(img.convert("L")).mean[0]


@unittest.skipIf(missing_tools(), "needs Xvfb, xdotool and ImageMagick")
class WindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        r = h.run("--window", "--time-limit", "0.001", "colchart")
        if "vgapc-window.so is not installed" in r.stderr:
            raise unittest.SkipTest("this vgapc has no window")
        cls.x = Xserver()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def start(self, *args, cwd=None):
        d = cwd or h.scratch_dir(self)
        run = Run(self.x.display, args, d)
        self.addCleanup(run.kill)
        return run, d

    def test_colchart_shows_the_perceived_chart_at_4_to_3_and_a_key_ends_it(self):
        run, d = self.start("colchart")
        wid = run.window("COLCHART")
        time.sleep(1.0)
        shot = run.screenshot(wid, os.path.join(d, "shot.png"))
        # The default window's inside is 960 x 720: the 320 x 200 screen
        # fills it at 4:3, each pixel 3 wide and 3.6 high.
        self.assertEqual(shot.size, (960, 720))
        sx, sy = 960 / h.W, 720 / h.H
        for x, y in [(0, 0), (17, 3), (120, 8), (239, 15), (200, 1), (5, 12)]:
            pair = h.chart_pair(x, y)
            want = tuple(h.mix_linear(a, b) for a, b in
                         zip(h.palette_entry(pair[0]),
                             h.palette_entry(pair[1])))
            got = shot.getpixel((int((x + 0.5) * sx), int((y + 0.5) * sy)))
            for g, w in zip(got, want):
                self.assertLessEqual(abs(g - w), 1, (x, y, got, want))
        # Below and right of the chart the screen is black.
        self.assertEqual(shot.getpixel((900, 400)), (0, 0, 0))
        self.assertEqual(shot.getpixel((100, 100)), (0, 0, 0))
        title = run.title(wid)
        self.assertIn("COLCHART", title)
        self.assertIn("mode 13h", title)
        self.assertIn("perceived", title)
        run.xdo("key", "--window", wid, "space")
        self.assertEqual(run.wait(), 0)
        self.assertEqual(run.windows("COLCHART"), [])

    def test_hueblend_fades_in_real_time_at_70_frames_a_second(self):
        d = h.scratch_dir(self)
        path = os.path.join(d, "bright.tga")
        Image.new("RGB", (320, 200), (230, 200, 170)).save(path)
        run, _ = self.start("hueblend", path, cwd=d)
        wid = run.window("HUEBLEND")
        samples = []
        start = time.monotonic()
        while time.monotonic() - start < 8:
            t = time.monotonic()
            img = run.screenshot(wid, os.path.join(d, "f.png"))
            samples.append((t, brightness(img)))
            top = max(b for _, b in samples)
            if len(samples) > 5 and top > 20 and samples[-1][1] > top / 2 \
                    and len({b for _, b in samples[-5:]}) == 1:
                break  # faded in and standing still
        title = run.title(wid)
        run.xdo("key", "--window", wid, "Return")
        self.assertEqual(run.wait(), 0)
        self.assertIn("different colors!", run.output.decode())
        full = samples[-1][1]
        self.assertGreater(full, 20)
        rising = [t for t, b in samples if 0.02 * full < b < 0.98 * full]
        first_lit = next(t for t, b in samples if b > 0.02 * full)
        last_dark = max(t for t, b in samples if t < first_lit)
        first_full = next(t for t, b in samples if b >= 0.98 * full)
        # The fade runs from between the last dark and first lit sample to
        # between the last rising and first full one.
        self.assertTrue(rising, samples)
        longest = first_full - last_dark
        shortest = max(rising) - first_lit
        self.assertGreater(longest, 2.0, samples)
        self.assertLess(shortest, 2.6, samples)
        rate = float(re.search(r"([0-9.]+) frames/s", title).group(1))
        self.assertAlmostEqual(rate, 70.09, delta=3, msg=title)
        self.assertIn("mode 13h 320x400", title)

    def test_keys_views_screenshots_and_text_in_the_window(self):
        d = h.scratch_dir(self)
        pic = os.path.join(d, "PIC.TGA")
        subprocess.run(["convert", "-size", "320x200", "xc:#4080C0",
                        "-compress", "RLE", pic], check=True)
        run, _ = self.start("rleview", cwd=d)
        wid = run.window("RLEVIEW")
        run.wait_output("Enter Filename")
        time.sleep(0.3)
        # The prompt in the text window: light text on black, top left.
        text = run.screenshot(wid, os.path.join(d, "text.png"))
        self.assertIn("mode 03h text", run.title(wid))
        band = text.crop((0, 0, 480, 28))
        self.assertGreater(ImageStat.Stat(band.convert("L")).extrema[0][1], 150)
        self.assertLess(brightness(text.crop((0, 100, 960, 700))), 1)
        run.xdo("type", "--window", wid, "PIX")
        run.xdo("key", "--window", wid, "BackSpace", "BackSpace")
        run.xdo("type", "--window", wid, "IC")
        run.xdo("key", "--window", wid, "Return")
        run.wait_output("Press Any Key")
        # The typed line as it ended; at a terminal it may have been drawn
        # in place before (carriage return, text, erase to end of line).
        self.assertRegex(run.read_output(), r"(^|\n|\r)PIC(\x1b\[K)?\r\n")
        run.xdo("key", "--window", wid, "space")
        time.sleep(1.0)
        # Neither the view key nor the screenshot key reaches the program.
        run.xdo("key", "--window", wid, "F11")
        time.sleep(0.8)
        self.assertIn("raw frames", run.title(wid))
        run.xdo("key", "--window", wid, "F12")
        time.sleep(0.5)
        self.assertIsNone(run.proc.poll())
        # Where the files went, as a full path, for a few seconds.
        shot = os.path.join(os.path.realpath(d), "vgapc_0001_perceived.png")
        self.assertIn(shot, run.title(wid))
        run.xdo("key", "--window", wid, "space")
        self.assertEqual(run.wait(), 0)
        perceived = Image.open(os.path.join(d, "vgapc_0001_perceived.png"))
        raw = Image.open(os.path.join(d, "vgapc_0001_raw.png"))
        # 4:3 as the monitor shows it: each pixel a 2 x 2.4 block.
        self.assertEqual(perceived.size, (640, 480))
        self.assertEqual(raw.size, (640, 480))
        self.assertIn(shot, run.stderr_text())
        # The raw frame shows one member of each pair; the perceived picture
        # mixes both, so the two differ where the picture is.
        self.assertNotEqual(perceived.getpixel((10, 10)),
                            raw.getpixel((10, 10)))

    def test_fast_forward_key_draws_at_once_and_gives_back_real_time(self):
        d = h.scratch_dir(self)
        pic = os.path.join(d, "BIG.TGA")
        # 1600 x 1600 pixels: about 20 s of drawing at real time.
        subprocess.run(["convert", "-size", "1600x1600", "xc:#C08040",
                        "-compress", "RLE", pic], check=True)
        run, _ = self.start("rleview", "BIG.TGA", cwd=d)
        wid = run.window("RLEVIEW")
        run.wait_output("Press Any Key")
        run.xdo("key", "--window", wid, "space")
        time.sleep(1.0)
        self.assertNotIn("fast-forward -", run.title(wid))
        shot = run.screenshot(wid, os.path.join(d, "slow.png"))
        self.assertLess(brightness(shot.crop((0, 0, 960, 40))), 1)
        run.xdo("key", "--window", wid, "F10")
        end = time.monotonic() + 12
        while True:
            shot = run.screenshot(wid, os.path.join(d, "fast.png"))
            if brightness(shot.crop((0, 0, 960, 40))) > 20:
                break  # the top rows, drawn last, are there
            self.assertLess(time.monotonic(), end, "not drawn in time")
        self.assertIn(" - fast-forward - ", run.title(wid))
        run.xdo("key", "--window", wid, "F10")
        time.sleep(0.8)
        self.assertNotIn(" - fast-forward - ", run.title(wid))
        self.assertIsNone(run.proc.poll())  # the key did not reach RLEVIEW
        run.xdo("key", "--window", wid, "space")
        self.assertEqual(run.wait(), 0)

    def test_frames_are_the_same_at_any_speed(self):
        d = h.scratch_dir(self)
        dirs = {}
        for how in (["--headless"], ["--window", "--speed", "max"],
                    ["--window", "--speed", "3"]):
            out = os.path.join(d, "_".join(how).strip("-"))
            run = Run(self.x.display, how + ["--keys", "@0.8:Enter",
                                             "--frames", out, "colchart"], d)
            self.addCleanup(run.kill)
            self.assertEqual(run.wait(timeout=60), 0)
            dirs[out] = {n: open(os.path.join(out, n), "rb").read()
                         for n in sorted(os.listdir(out))}
        first = list(dirs.values())[0]
        self.assertGreater(len(first), 40)
        for out, frames in dirs.items():
            self.assertTrue(frames == first, out)
    def test_a_long_name_typed_at_once_arrives_whole(self):
        d = h.scratch_dir(self)
        name = "a_picture_with_a_name_long_enough_to_overflow_the_buffer.tga"
        subprocess.run(["convert", "-size", "320x200", "xc:#C08040",
                        "-compress", "RLE", os.path.join(d, name)],
                       check=True)
        run, _ = self.start("rleview", cwd=d)
        wid = run.window("RLEVIEW")
        run.wait_output("Enter Filename")
        run.xdo("type", "--window", wid, "--delay", "0", name)
        run.xdo("key", "--window", wid, "Return")
        run.wait_output("Press Any Key")
        self.assertRegex(run.read_output(), r"(^|\n|\r)%s(\x1b\[K)?\r\n"
                         % re.escape(name))
        run.xdo("key", "--window", wid, "space")
        end = time.monotonic() + 15
        while "mode 13h" not in run.title(wid) and time.monotonic() < end:
            time.sleep(0.2)
        time.sleep(1.0)
        shown = run.screenshot(wid, os.path.join(d, "picture.png"))
        self.assertGreater(brightness(shown), 20)
        run.xdo("key", "--window", wid, "space")
        self.assertEqual(run.wait(), 0)

    def test_alt_enter_toggles_fullscreen_and_reaches_no_program(self):
        # A window manager does what the window asks of it, as on a desktop.
        if shutil.which("openbox") is None:
            self.skipTest("needs openbox")
        env = dict(os.environ, DISPLAY=self.x.display)
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                              stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)

        def stop_wm():
            wm.terminate()
            wm.wait(timeout=10)
        self.addCleanup(stop_wm)
        time.sleep(1.0)
        d = h.scratch_dir(self)
        run, _ = self.start("colchart", cwd=d)
        wid = run.window("COLCHART")
        time.sleep(0.5)

        def geometry():  # None once the window is gone
            found = re.search(r"Geometry: (\d+)x(\d+)",
                              run.xdo("getwindowgeometry", wid).stdout)
            return tuple(int(v) for v in found.groups()) if found else None

        def wait_geometry(want):
            end = time.monotonic() + 10
            while geometry() != want and time.monotonic() < end:
                time.sleep(0.1)
            return geometry()
        self.assertEqual(geometry(), (960, 720))
        run.xdo("key", "--window", wid, "alt+Return")
        self.assertEqual(wait_geometry((1280, 1024)), (1280, 1024))
        time.sleep(0.5)
        full = run.screenshot("root", os.path.join(d, "full.png"))
        # The chart at 4:3 across the whole screen: 1280 x 960 between bars.
        self.assertGreater(brightness(full.crop((0, 40, 900, 100))), 40)
        self.assertLess(brightness(full.crop((0, 0, 1280, 30))), 1)
        run.xdo("key", "--window", wid, "alt+Return")
        self.assertEqual(wait_geometry((960, 720)), (960, 720))
        # COLCHART ends at any key: it saw neither Alt+Enter.
        time.sleep(0.5)
        self.assertIsNone(run.proc.poll())
        run.xdo("key", "--window", wid, "space")
        self.assertEqual(run.wait(), 0)

    @unittest.skipIf(shutil.which("tmux") is None, "needs tmux")
    def test_keys_typed_in_the_terminal_never_reach_the_shell(self):
        d = h.scratch_dir(self)
        status = os.path.join(d, "status")
        session = "w%d" % os.getpid()

        def tmux(*args):
            return subprocess.run(["tmux", "-L", "vgapc_window"] +
                                  list(args), capture_output=True, text=True,
                                  timeout=30)
        tmux("kill-session", "-t", session)
        r = tmux("new-session", "-d", "-s", session, "-x", "100", "-y", "30",
                 "-e", "DISPLAY=" + self.x.display,
                 "cd %s; %s rleview; echo $? > %s; exec bash --norc"
                 % (d, h.VGAPC, status))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.addCleanup(tmux, "kill-session", "-t", session)
        env = dict(os.environ, DISPLAY=self.x.display)
        end = time.monotonic() + 15
        while time.monotonic() < end:
            if subprocess.run(["xdotool", "search", "--name", "RLEVIEW"],
                              env=env, capture_output=True).stdout.strip():
                break
            time.sleep(0.1)
        time.sleep(0.5)
        # Two command lines and Ctrl-C typed into the terminal at once while
        # the window is open: the program takes what it reads (the first
        # line as a file name that does not exist, error 002, or the break
        # first, 255) and the rest goes with it. A shell that ran a line
        # would print LEAKED or AGAIN, which the lines as typed do not hold.
        typed = b'echo LEA""KED\recho AGA""IN\r\x03'
        tmux("send-keys", "-t", session, "-H", *("%02x" % b for b in typed))
        end = time.monotonic() + 15
        while not os.path.exists(status) and time.monotonic() < end:
            time.sleep(0.1)
        with open(status) as f:
            self.assertIn(f.read().strip(), ("2", "255"))
        time.sleep(1.0)
        screen = tmux("capture-pane", "-p", "-t", session).stdout
        self.assertNotIn("LEAKED", screen)
        self.assertNotIn("AGAIN", screen)

    def test_closing_the_window_ends_the_program_as_ctrl_break(self):
        run, _ = self.start("colchart")
        wid = run.window("COLCHART")
        time.sleep(0.5)
        close_window(self.x.display, wid)
        self.assertEqual(run.wait(), 255)
        self.assertEqual(run.windows("COLCHART"), [])

    def test_a_watched_run_has_no_time_limit(self):
        # Fast-forward for 20 s of wall time is hours of virtual time, past
        # the limit a headless run has; the person ends it, and the exit
        # code is the program's.
        sample = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              "..", "..", "samples", "logo.tga")
        run, _ = self.start("hueblend", sample)
        wid = run.window("HUEBLEND")
        time.sleep(3.0)
        run.xdo("key", "--window", wid, "F10")
        time.sleep(20)
        self.assertIsNone(run.proc.poll())
        self.assertIn("fast-forward", run.title(wid))
        run.xdo("key", "--window", wid, "Escape")
        self.assertEqual(run.wait(), 0)
        self.assertNotIn("time limit", run.stderr_text())

    def test_a_display_that_does_not_open_is_said_in_one_line(self):
        # A display number that no server holds.
        n = next(n for n in range(150, 250)
                 if not os.path.exists("/tmp/.X11-unix/X%d" % n))
        display = ":%d" % n
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR="")
        env.pop("WAYLAND_DISPLAY", None)
        r = subprocess.run([h.VGAPC, "--window", "colchart"], env=env,
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, "vgapc: cannot open the display %s\n"
                         % display)
        # From a terminal: the run goes on there, and says so once.
        run = Run(display, ["--keys", "Enter", "colchart"], h.scratch_dir(self))
        self.addCleanup(run.kill)
        self.assertEqual(run.wait(), 0)
        self.assertEqual(run.stderr_text(),
                         "vgapc: cannot open the display %s; the run is "
                         "shown in the terminal\n" % display)

    def test_no_window_without_a_display(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        r = subprocess.run([h.VGAPC, "--window", "colchart"], env=env,
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertIn("no window", r.stderr)


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
