"""DOSBox runs for the DOS tests.

Each run gets a scratch C: drive and a scratch HOME, the SDL dummy drivers
(or an Xvfb display when a test takes screenshots), a fixed CPU speed, and
a batch file that runs the given steps one after the other and writes each
step's exit code to a file through an IF ERRORLEVEL ladder. A run that does
not finish within its time-out is killed and reported as timed out.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import sys
import time

DOSBOX = shutil.which("dosbox")


class Run:
    """The outcome of one DOSBox session."""

    def __init__(self, root, drive, codes, finished, timed_out, log,
                 seconds):
        self.root = root            # scratch directory of the session
        self.drive = drive          # host directory that was C:
        self.codes = codes          # exit code per step, None if not reached
        self.finished = finished    # the batch file reached its end
        self.timed_out = timed_out
        self.log = log
        self.seconds = seconds

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        """The host path of a file on C:, matched without regard to case."""
        for entry in os.listdir(self.drive):
            if entry.upper() == name.upper():
                return os.path.join(self.drive, entry)
        return None

    def data(self, name):
        p = self.path(name)
        if p is None:
            return None
        with open(p, "rb") as f:
            return f.read()

    def text(self, name):
        d = self.data(name)
        return None if d is None else d.decode("cp437")

    def describe(self):
        return (f"codes {self.codes}, finished {self.finished}, "
                f"timed out {self.timed_out}, {self.seconds:.1f} s\n"
                f"--- dosbox log ---\n{self.log[-2000:]}")


def _ladder(step):
    """Batch lines that write the exit code of the last program to RCn.TXT.

    IF ERRORLEVEL n holds for codes of n and above, so the ladder tests from
    the top down and jumps to the label of the first n that holds. The
    redirection stays off the IF lines: the shell opens a redirection's
    file even when the condition fails.
    """
    lines = [f"IF ERRORLEVEL {n} GOTO R{step}_{n}" for n in range(255, -1, -1)]
    for n in range(255, -1, -1):
        lines += [f":R{step}_{n}", f"ECHO {n}> RC{step}.TXT",
                  f"GOTO R{step}_END"]
    lines.append(f":R{step}_END")
    return lines


def _config(drive, captures, extra):
    sections = {
        "sdl": {"output": "surface", "fullscreen": "false",
                "autolock": "false"},
        "render": {"scaler": "none", "aspect": "false", "frameskip": "0"},
        "cpu": {"core": "normal", "cycles": "fixed 20000"},
        "dosbox": {"captures": captures, "memsize": "16"},
        "mixer": {"nosound": "true"},
        "speaker": {"pcspeaker": "false", "tandy": "off"},
        "sblaster": {"sbtype": "none"},
        "gus": {"gus": "false"},
        "midi": {"mpu401": "none", "mididevice": "none"},
    }
    for name, values in (extra or {}).items():
        sections.setdefault(name, {}).update(values)
    out = []
    for name, values in sections.items():
        out.append(f"[{name}]")
        out.extend(f"{k}={v}" for k, v in values.items())
    out += ["[autoexec]", "@ECHO OFF", f"mount c {drive} > NUL", "c:",
            "CALL RUN.BAT", "exit"]
    return "\n".join(out) + "\n"


def run(steps, files=(), timeout=60.0, display=None, config=None,
        while_running=None):
    """Runs the DOS command lines `steps` in one DOSBox session.

    files: host paths copied to C: (upper-case names), or (name, bytes)
    pairs. display: an X display to show DOSBox on instead of the dummy
    driver. while_running(process, capture_dir, drive) is called once
    DOSBox has started and may interact with it (keys, screenshots); the
    time-out still applies. Returns a Run; its scratch directory stays
    until Run.cleanup().
    """
    if not DOSBOX:
        raise RuntimeError("dosbox is not installed (Debian: apt-get install "
                           "dosbox)")
    root = tempfile.mkdtemp(prefix="dosbox-")
    drive = os.path.join(root, "c")
    home = os.path.join(root, "home")
    captures = os.path.join(root, "capture")
    for d in (drive, home, captures):
        os.makedirs(d)
    for f in files:
        if isinstance(f, tuple):
            name, data = f
            with open(os.path.join(drive, name.upper()), "wb") as out:
                out.write(data)
        else:
            shutil.copy(f, os.path.join(drive, os.path.basename(f).upper()))

    batch = ["@ECHO OFF", "CLS"]  # the screen holds the programs' text only
    for i, step in enumerate(steps):
        batch.append(step)
        batch += _ladder(i)
    batch.append("ECHO done> DONE.TXT")
    with open(os.path.join(drive, "RUN.BAT"), "w", newline="\r\n") as f:
        f.write("\n".join(batch) + "\n")
    conf = os.path.join(root, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(_config(drive, captures, config))

    env = dict(os.environ, HOME=home, SDL_AUDIODRIVER="dummy")
    if display:
        env["DISPLAY"] = display
        env.pop("SDL_VIDEODRIVER", None)
    else:
        env["SDL_VIDEODRIVER"] = "dummy"
    start = time.monotonic()
    log_path = os.path.join(root, "dosbox.log")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([DOSBOX, "-conf", conf], env=env, cwd=root,
                                stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT,
                                start_new_session=True)
        timed_out = False
        try:
            if while_running:
                while_running(proc, captures, drive)
            left = timeout - (time.monotonic() - start)
            proc.wait(timeout=max(left, 0.1))
        except subprocess.TimeoutExpired:
            timed_out = True
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
    seconds = time.monotonic() - start
    with open(log_path, "rb") as f:
        log_text = f.read().decode("latin-1")
    result = Run(root, drive, [], False, timed_out, log_text, seconds)
    for i in range(len(steps)):
        t = result.text(f"RC{i}.TXT")
        result.codes.append(int(t.strip()) if t and t.strip() else None)
    result.finished = result.path("DONE.TXT") is not None
    result.captures = captures
    return result


def take_dos_dir_from_argv():
    """The test scripts' first argument: the directory of the .COM files.
    An optional second one is the vgapc executable; returns it or None."""
    if len(sys.argv) < 2:
        sys.exit("usage: %s DOS_PROGRAM_DIR [VGAPC]" % sys.argv[0])
    dos_dir = os.path.abspath(sys.argv.pop(1))
    vgapc = None
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        vgapc = os.path.abspath(sys.argv.pop(1))
    return dos_dir, vgapc


def screen_text(dump):
    """The 25 rows of an 80-column text screen dump (character bytes and
    attributes, as SCRDUMP writes them), trailing blanks removed."""
    rows = []
    for r in range(25):
        cells = dump[r * 160:(r + 1) * 160:2]
        rows.append(cells.decode("cp437").rstrip())
    return rows


# --- A display for screenshots: Xvfb, with keys sent by xdotool ---

class Xvfb:
    """A virtual X server for the length of a `with` block; `display` is its
    name (":N"). DOSBox writes a screenshot of the emulated frame into its
    captures folder on Ctrl-F5."""

    def __init__(self):
        self.proc = None
        self.display = None

    @staticmethod
    def available():
        return bool(shutil.which("Xvfb") and shutil.which("xdotool"))

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        # Ready once a client gets through, not merely once it is named.
        end = time.monotonic() + 10
        while self._xdotool("getdisplaygeometry").returncode != 0:
            if time.monotonic() > end:
                self.__exit__()
                raise RuntimeError("Xvfb on %s takes no client" % self.display)
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        # Stopped in order, so that it takes its socket and lock file away.
        self.proc.terminate()
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def _xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args),
                              env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True)

    def find_window(self, timeout=10.0):
        """The DOSBox window, waited for; None if none appears."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            ids = self._xdotool("search", "--class", "dosbox").stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.1)
        return None

    def key(self, window, *keys):
        """Keys in xdotool's names: "space", "Return", "ctrl+F5"."""
        self._xdotool("key", "--window", window, *keys)


def finished_captures(folder, taken):
    """The screenshots in `folder` not in `taken`, as (name, load_capture)
    pairs, each then added to `taken`. DOSBox writes a screenshot in
    pieces: one that does not read whole yet is left for the next look."""
    out = []
    for f in sorted(os.listdir(folder)):
        if f in taken:
            continue
        try:
            pic = load_capture(os.path.join(folder, f))
        except (OSError, SyntaxError, ValueError):
            continue
        taken.add(f)
        out.append((f, pic))
    return out


def load_capture(path):
    """A DOSBox screenshot as 320 x 200 6-bit DAC values (bytes r, g, b per
    pixel), or None if it is not a 320 x 200 picture. A capture of a
    400-line mode may come with every pixel doubled; an 8-bit channel
    value v shows DAC value v >> 2 in DOSBox's and the emulator's scaling
    alike."""
    from PIL import Image
    with Image.open(path) as im:
        rgb = im.convert("RGB")
    if rgb.size == (640, 400):
        rgb = rgb.resize((320, 200), Image.NEAREST)
    if rgb.size != (320, 200):
        return None
    return bytes(v >> 2 for v in rgb.tobytes())
