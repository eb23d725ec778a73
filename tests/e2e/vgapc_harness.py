"""What the end-to-end tests share: running vgapc, and the colour chart
worked out from the palette formulas, without the project's code."""

import math
import os
import pty
import select
import subprocess
import sys
import tempfile

VGAPC = None  # set from the command line by each test script


def take_vgapc_from_argv():
    global VGAPC
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH_TO_VGAPC" % sys.argv[0])
    VGAPC = os.path.abspath(sys.argv.pop(1))


def run(*args, timeout=300):
    """Runs vgapc with `args`; returns the CompletedProcess (text output)."""
    return subprocess.run([VGAPC] + list(args), capture_output=True,
                          text=True, timeout=timeout)


def start_on_pty(args, term_env, cwd=None):
    """vgapc run with args on a fresh pty, as in a terminal without a
    display; term_env sets TERM and the like. Gives the child's pid and the
    pty's fd."""
    env = dict(os.environ, **term_env)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    pid, fd = pty.fork()
    if pid == 0:
        if cwd:
            os.chdir(cwd)
        os.execve(VGAPC, [VGAPC] + list(args), env)
    return pid, fd


def read_pty(fd, wait):
    """What the pty has within wait seconds: b"" when nothing came, None when
    the other side has closed it."""
    if not select.select([fd], [], [], wait)[0]:
        return b""
    try:
        return os.read(fd, 65536) or None
    except OSError:
        return None


def scratch_dir(testcase):
    d = tempfile.TemporaryDirectory(prefix="vgapc_e2e_")
    testcase.addCleanup(d.cleanup)
    return d.name


# --- The chart ---

W, H = 320, 200
CHART_W, CHART_H = 240, 16


def palette_entry(i):
    """6-bit DAC values of the chart's palette entry i."""
    if i < 240:
        b, r = divmod(i, 16)
        return (r * 63 // 15, 0, b * 63 // 14)
    return (0, (i - 240) * 63 // 15, 0)


def to_8bit(v):
    return round(v * 255 / 63)


def decode(c8):
    c = c8 / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def encode(lin):
    c = 12.92 * lin if lin <= 0.0031308 else 1.055 * lin ** (1 / 2.4) - 0.055
    return math.floor(c * 255 + 0.5)


def mix_linear(a6, b6):
    return encode((decode(to_8bit(a6)) + decode(to_8bit(b6))) / 2)


def mix_mean(a6, b6):
    return (to_8bit(a6) + to_8bit(b6) + 1) // 2


def chart_pair(x, y):
    """The two palette entries of pixel (x, y): red-blue, green; None off the
    chart (entry 0 in both pages)."""
    if x < CHART_W and y < CHART_H:
        return x, 240 + y
    return None


def page_pixel(page, x, y):
    """8-bit RGB that page 0 or 1 shows at (x, y)."""
    pair = chart_pair(x, y)
    if pair is None:
        return (0, 0, 0)
    rb, g = pair
    entry = rb if (x + y + page) % 2 == 0 else g
    return tuple(to_8bit(v) for v in palette_entry(entry))


def perceived_pixel(x, y, mix):
    pair = chart_pair(x, y)
    if pair is None:
        return (0, 0, 0)
    a, b = (palette_entry(i) for i in pair)
    return tuple(mix(a[c], b[c]) for c in range(3))


def first_difference(image, expected):
    """The first (x, y, got, want) where a Pillow RGB image differs from the
    function expected(x, y), or None."""
    px = image.load()
    for y in range(image.height):
        for x in range(image.width):
            want = expected(x, y)
            if px[x, y] != want:
                return (x, y, px[x, y], want)
    return None
