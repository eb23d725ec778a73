"""vgapc started from a terminal without a window: keys typed in a tmux
session, and the terminal's settings afterwards. Also the links named after
the programs."""

import os
import shutil
import subprocess
import time
import unittest

import vgapc_harness as h


def tmux(*args):
    return subprocess.run(["tmux", "-L", "vgapc_e2e"] + list(args),
                          capture_output=True, text=True, timeout=30)


@unittest.skipIf(shutil.which("tmux") is None, "needs tmux")
class TerminalTest(unittest.TestCase):
    def start(self, command):
        """Runs `command` in a tmux window without a display; afterwards the
        shell writes vgapc's exit status and the terminal's settings."""
        d = h.scratch_dir(self)
        self.dir = d
        script = os.path.join(d, "run.sh")
        with open(script, "w") as f:
            # The terminal's flags are on file before the status says
            # that the run is over.
            f.write("cd %s\nunset DISPLAY WAYLAND_DISPLAY\n%s\n"
                    "echo $? > status.tmp\nstty -a > stty.txt\n"
                    "mv status.tmp status\nsleep 60\n" % (d, command))
        session = "t%d" % os.getpid()
        tmux("kill-session", "-t", session)
        r = tmux("new-session", "-d", "-s", session, "-x", "100", "-y", "30",
                 "bash " + script)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.addCleanup(tmux, "kill-session", "-t", session)
        self.session = session
        return d

    def keys(self, *keys, literal=False):
        tmux("send-keys", "-t", self.session, *((["-l"] if literal else []) +
                                                list(keys)))

    def screen(self):
        return tmux("capture-pane", "-p", "-t", self.session).stdout

    def wait_screen(self, text, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if text in self.screen():
                return
            time.sleep(0.05)
        self.fail("%r never appeared on the terminal:\n%s" %
                  (text, self.screen()))

    def wait_status(self, timeout=30):
        path = os.path.join(self.dir, "status")
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if os.path.exists(path):
                with open(path) as f:
                    status = int(f.read())
                with open(os.path.join(self.dir, "stty.txt")) as f:
                    flags = f.read().split()
                return status, flags
            time.sleep(0.05)
        self.fail("vgapc did not end; terminal:\n" + self.screen())

    def assert_cooked(self, flags):
        for flag in ("icanon", "echo", "isig", "icrnl"):
            self.assertIn(flag, flags)

    def view_and_leave(self):
        """A key starts the drawing; keys typed while it draws are thrown
        away, so keep pressing one until the program has ended."""
        status = os.path.join(self.dir, "status")
        end = time.monotonic() + 60
        while not os.path.exists(status) and time.monotonic() < end:
            self.keys("Space")
            time.sleep(0.5)

    def vgapc(self, args):
        return h.VGAPC + " " + args

    def test_rleview_takes_a_typed_name_with_corrections(self):
        d = self.start(self.vgapc("rleview"))
        subprocess.run(["convert", "-size", "320x200", "xc:#C08040",
                        "-compress", "RLE", os.path.join(d, "PIC.TGA")],
                       check=True)
        self.wait_screen("Enter Filename")
        self.keys("PIX", "BSpace", "BSpace")
        self.keys("IC", literal=True)  # "IC" alone names Insert in tmux
        self.keys("Enter")
        self.wait_screen("Press Any Key")
        self.assertIn("\nPIC\n", self.screen())
        self.assertIn("Image Type   :    10", self.screen())
        self.view_and_leave()
        status, flags = self.wait_status()
        self.assertEqual(status, 0, self.screen())
        self.assert_cooked(flags)

    def test_a_character_dos_cannot_take_rings_the_bell(self):
        # script(1) keeps every byte written to the terminal.
        d = self.start("script -qfec '%s' typescript" % self.vgapc("rleview"))
        subprocess.run(["convert", "-size", "320x200", "xc:#C08040",
                        "-compress", "RLE", os.path.join(d, "PIC.TGA")],
                       check=True)
        self.wait_screen("Enter Filename")
        self.keys("P\u00e9", literal=True)
        self.keys("IC", literal=True)
        self.keys("Enter")
        self.wait_screen("Press Any Key")
        self.assertIn("\nPIC\n", self.screen())
        self.view_and_leave()
        status, flags = self.wait_status()
        self.assertEqual(status, 0, self.screen())
        with open(os.path.join(d, "typescript"), "rb") as f:
            self.assertEqual(f.read().count(b"\a"), 1)

    def test_a_long_name_pasted_at_once_arrives_whole(self):
        # Sixty characters in one go: four times what the BIOS buffer holds.
        name = "a_picture_with_a_name_long_enough_to_overflow_the_buffer.tga"
        self.assertEqual(len(name), 60)
        d = self.start(self.vgapc("rleview"))
        subprocess.run(["convert", "-size", "320x200", "xc:#C08040",
                        "-compress", "RLE", os.path.join(d, name)],
                       check=True)
        self.wait_screen("Enter Filename")
        self.keys(name, literal=True)
        self.keys("Enter")
        self.wait_screen("Press Any Key")
        self.assertIn("\n" + name + "\n", self.screen())
        self.view_and_leave()
        status, flags = self.wait_status()
        self.assertEqual(status, 0, self.screen())

    def test_ctrl_c_ends_as_ctrl_break_and_the_terminal_is_restored(self):
        self.start(self.vgapc("rleview"))
        self.wait_screen("Enter Filename")
        self.keys("PI", literal=True)
        self.keys("C-c")
        status, flags = self.wait_status()
        self.assertEqual(status, 255, self.screen())
        self.assert_cooked(flags)

    def test_escape_sequences_reach_the_program_as_extended_keys(self):
        # rleview's typed line ignores extended keys: the cursor keys and F1
        # leave the name as typed, Esc clears it.
        d = self.start(self.vgapc("rleview"))
        subprocess.run(["convert", "-size", "320x200", "xc:#4080C0",
                        "-compress", "RLE", os.path.join(d, "B.TGA")],
                       check=True)
        self.wait_screen("Enter Filename")
        self.keys("xyz", literal=True)
        self.keys("Escape")
        time.sleep(0.3)
        self.keys("B", literal=True)
        self.keys("Up", "Left", "F1", "Home", "Enter")
        self.wait_screen("Press Any Key")
        self.view_and_leave()
        status, flags = self.wait_status()
        self.assertEqual(status, 0, self.screen())
        self.assert_cooked(flags)

    def test_a_signal_restores_the_terminal(self):
        self.start(self.vgapc("colchart"))
        shell = int(tmux("display-message", "-p", "-t", self.session,
                         "#{pane_pid}").stdout)
        children = "/proc/%d/task/%d/children" % (shell, shell)
        end = time.monotonic() + 10
        pid = None
        while pid is None and time.monotonic() < end:
            with open(children) as f:
                found = f.read().split()
            pid = int(found[0]) if found else None
            time.sleep(0.05)
        self.assertIsNotNone(pid)
        time.sleep(0.5)  # raw mode is on once the program runs
        os.kill(pid, 15)
        status, flags = self.wait_status()
        self.assertEqual(status, 128 + 15)
        self.assert_cooked(flags)


class LinkTest(unittest.TestCase):
    def run_link(self, name, *args):
        link = os.path.join(os.path.dirname(h.VGAPC), name)
        if not os.path.exists(link):
            self.skipTest("no %s link beside vgapc" % name)
        return subprocess.run([link] + list(args), capture_output=True,
                              text=True, timeout=120, cwd=self.dir,
                              stdin=subprocess.DEVNULL)

    def test_a_link_takes_vgapc_options_first_and_the_rest_is_the_tail(self):
        self.dir = h.scratch_dir(self)
        subprocess.run(["convert", "-size", "64x40", "xc:#C08040",
                        "-compress", "RLE", os.path.join(self.dir, "P.TGA")],
                       check=True)
        r = self.run_link("rleview", "--png", "x.png", "--keys", "Enter",
                          "P.TGA")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Image Type   :    10", r.stdout)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "x.png")))

        r = self.run_link("hueblend", "--help")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Usage: vgapc", r.stdout)
        r = self.run_link("colchart", "--version")
        self.assertRegex(r.stdout, r"^vgapc [0-9.]+\n$")

        # After "--", or after the first argument that is no option, the
        # words are the program's: HUEBLEND gets two and prints its usage.
        for args in (["--", "--png", "x.png"], ["a.tga", "--png"]):
            with self.subTest(args=args):
                r = self.run_link("hueblend", *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("Usage: HUEBLEND <unpacked Targafile.TGA>",
                              r.stdout)
        r = self.run_link("hueblend", "--nosuch", "a.tga")
        self.assertEqual(r.returncode, 64, r.stderr)
        self.assertIn("--nosuch", r.stderr)


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
